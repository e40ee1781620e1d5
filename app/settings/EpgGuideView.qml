pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// Today's programmes of one channel: the running one amber with its progress
// and the "now" badge, ended ones dimmed.
Rectangle {
    id: view

    required property EpgGuideScreen screen

    objectName: "epgGuideView"
    color: Theme.background

    // The focus starts on the running programme (the list scrolls to it).
    onActiveFocusChanged: if (activeFocus) focusLater.restart()
    Component.onCompleted: focusLater.restart()
    Timer {
        id: focusLater
        interval: 0
        onTriggered: {
            if (rows.count === 0) {
                bar.backButton.forceActiveFocus()
                return
            }
            if (rows.currentIndex < 0)
                rows.currentIndex = Math.max(0, view.screen.currentRow)
            rows.positionViewAtIndex(rows.currentIndex, ListView.Center)
            if (rows.currentItem)
                rows.currentItem.forceActiveFocus()
        }
    }

    AppBar {
        id: bar
        width: parent.width
        screen: view.screen
        backName: "guideBack"
        title: ""

        // The channel: its logo (a live-TV mark when it does not load) and name.
        Row {
            x: 64
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Rectangle {
                visible: view.screen.hasLogo
                width: 48
                height: 32
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.06)
                clip: true
                anchors.verticalCenter: parent.verticalCenter
                Image {
                    id: logoImage
                    objectName: "guideLogo"
                    anchors.fill: parent
                    source: view.screen.logo
                    sourceSize.width: 96
                    sourceSize.height: 64
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    visible: status === Image.Ready
                }
                Icon {
                    objectName: "guideLogoFallback"
                    anchors.centerIn: parent
                    name: "live_tv"
                    size: 22
                    color: Theme.textMuted
                    visible: logoImage.status !== Image.Ready
                }
            }
            Label {
                objectName: "guideChannelName"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, view.width - 160)
                text: view.screen.channelName
                textFormat: Text.PlainText
                color: Theme.amber
                font.pixelSize: 20
                font.bold: true
                elide: Text.ElideRight
            }
        }
    }

    Label {
        objectName: "guideEmpty"
        anchors.centerIn: parent
        visible: view.screen.isEmpty
        text: App.t("no_epg_data")
        color: Theme.textMuted
        font.pixelSize: 16
    }

    Label {
        id: heading
        objectName: "guideHeading"
        visible: !view.screen.isEmpty
        anchors.top: bar.bottom
        anchors.topMargin: 8
        x: rows.x
        text: App.t("today_schedule")
        color: Theme.text
        font.pixelSize: 17
        font.bold: true
    }

    ListView {
        id: rows
        objectName: "guideRows"
        visible: !view.screen.isEmpty
        anchors.top: heading.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 40, 900)
        spacing: 8
        clip: true
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        ListKeys.enabled: true
        model: view.screen.programmes
        delegate: FocusScope {
            id: row
            required property int index
            required property string start
            required property string title
            required property string desc
            required property int look
            required property real progress
            readonly property bool current: look === GuideRowModel.Current
            readonly property bool past: look === GuideRowModel.Past

            objectName: "guideRow" + index
            width: rows.width
            height: rowContent.implicitHeight + 24
            activeFocusOnTab: true

            Rectangle {
                anchors.fill: parent
                radius: 12
                color: row.current ? Qt.rgba(1.0, 0.757, 0.027, 0.12) : Theme.surface
                opacity: row.past ? 0.6 : 1
                border.width: row.activeFocus ? 2 : (row.current ? 1.5 : 0)
                border.color: row.activeFocus ? "white" : Theme.amber
            }
            RowLayout {
                id: rowContent
                x: 14
                y: 12
                width: row.width - 28
                spacing: 14
                Label {
                    objectName: row.objectName + "Start"
                    Layout.alignment: Qt.AlignTop
                    text: row.start
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.bold: row.current
                    color: row.current ? Theme.amber : row.past ? Qt.rgba(1, 1, 1, 0.35) : "#CBD5E1"
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: row.objectName + "Title"
                        Layout.fillWidth: true
                        text: row.title
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.bold: row.current
                        color: row.past ? Qt.rgba(1, 1, 1, 0.4) : Theme.text
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        visible: row.current
                        Layout.fillWidth: true
                        implicitHeight: 3
                        radius: 1.5
                        color: Qt.rgba(1.0, 0.757, 0.027, 0.25)
                        Rectangle {
                            width: parent.width * row.progress
                            height: parent.height
                            radius: 1.5
                            color: Theme.amber
                        }
                    }
                    Label {
                        objectName: row.objectName + "Desc"
                        visible: !row.current && row.desc.length > 0
                        Layout.fillWidth: true
                        text: row.desc
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: row.past ? Qt.rgba(1, 1, 1, 0.3) : Theme.textMuted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Rectangle {
                    objectName: row.objectName + "Now"
                    visible: row.current
                    Layout.alignment: Qt.AlignVCenter
                    implicitWidth: nowText.implicitWidth + 16
                    implicitHeight: nowText.implicitHeight + 6
                    radius: 6
                    color: Theme.error
                    Label {
                        id: nowText
                        anchors.centerIn: parent
                        text: App.t("now_on")
                        color: "white"
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Korvala

// One live channel of the browser's list: logo, name and the guide's now and
// next. The required properties are the roles of the title model; the guide
// lines come from the row's own NowNext.
AbstractButton {
    id: item

    required property string title
    required property string logo
    required property bool opened
    required property string tvgId
    required property string guideName
    required property bool hidden
    required property int number
    required property bool catchup
    readonly property bool hasNow: guide.hasNow
    readonly property string nowTitle: guide.title
    readonly property string nowRange: guide.timeRange
    readonly property real nowProgress: guide.progress
    readonly property string nextLine: guide.nextLine
    readonly property bool guideLoading: guide.loading

    property string liveBadge

    signal entered()
    // The menu key or a long press: the organisation menu (Enter already
    // opens the channel, so holding it cannot ask for the menu).
    signal menuRequested()

    NowNext {
        id: guide
        channelId: item.tvgId
        channelName: item.guideName
    }

    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: 76
    padding: 10

    onPressAndHold: item.menuRequested()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu) {
            event.accepted = true
            item.menuRequested()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
            event.accepted = true
            if (!event.isAutoRepeat)
                item.entered()
        }
    }
    opacity: item.hidden ? 0.55 : 1

    background: Rectangle {
        radius: 10
        color: item.opened ? Qt.rgba(1.0, 0.757, 0.027, 0.08) : Theme.surface
        border.width: item.activeFocus ? 3 : item.opened ? 1.5 : 0
        border.color: Theme.amber
        Behavior on border.width { NumberAnimation { duration: 150 } }
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    Item {
        x: item.leftPadding
        y: item.topPadding
        width: item.availableWidth
        height: item.availableHeight
        Text {
            id: numberText
            objectName: "channelNumber"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: item.number > 0 ? Math.max(28, implicitWidth) : 0
            visible: item.number > 0
            horizontalAlignment: Text.AlignRight
            textFormat: Text.PlainText
            text: item.number
            font.pixelSize: 13
            font.bold: true
            color: Theme.textMuted
        }
        Item {
            id: logoBox
            anchors.left: numberText.right
            anchors.leftMargin: item.number > 0 ? 10 : 0
            width: 52
            height: 52
            anchors.verticalCenter: parent.verticalCenter
            Image {
                id: logoImage
                anchors.fill: parent
                source: item.logo
                sourceSize.width: 104
                sourceSize.height: 104
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                visible: status === Image.Ready
            }
            Icon {
                anchors.centerIn: parent
                name: "live_tv"
                size: 30
                color: Theme.textMuted
                visible: logoImage.status !== Image.Ready
            }
        }
        Column {
            anchors.left: logoBox.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Row {
                width: parent.width
                spacing: 6
                Text {
                    width: Math.min(implicitWidth, parent.width - (item.catchup ? mark.width + 6 : 0))
                    text: item.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    font.bold: true
                    color: item.opened ? Theme.amber : Theme.text
                }
                // Past programmes can be watched from the channel's archive.
                CatchupMark {
                    id: mark
                    objectName: "channelCatchup"
                    visible: item.catchup
                    size: 13
                }
            }
            Row {
                visible: item.hasNow
                width: parent.width
                spacing: 6
                Rectangle {
                    width: liveText.implicitWidth + 8
                    height: liveText.implicitHeight + 2
                    radius: 3
                    color: "#E53935"
                    Text {
                        id: liveText
                        anchors.centerIn: parent
                        text: item.liveBadge
                        textFormat: Text.PlainText
                        font.pixelSize: 9
                        font.bold: true
                        color: "white"
                    }
                }
                // The title gives way, never the times.
                Text {
                    objectName: "nowTitle"
                    width: Math.min(implicitWidth, parent.width - x - nowRangeText.implicitWidth - 6)
                    text: item.nowTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: Theme.text
                }
                Text {
                    id: nowRangeText
                    objectName: "nowRange"
                    text: item.nowRange
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.textMuted
                }
            }
            Rectangle {
                visible: item.hasNow
                width: parent.width
                height: 2
                color: Qt.rgba(1, 1, 1, 0.1)
                Rectangle {
                    width: parent.width * item.nowProgress
                    height: parent.height
                    color: Theme.amber
                }
            }
            Text {
                visible: item.nextLine.length > 0
                width: parent.width
                text: item.nextLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 11
                color: Theme.textMuted
            }
            Text {
                visible: item.guideLoading
                text: App.t("epg_loading")
                font.pixelSize: 11
                color: Theme.textMuted
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The downloads of this run, newest first: name, bar and state of each, with
// cancel while it runs and "open folder" once it is saved.
Rectangle {
    id: view

    required property DownloadsScreen screen

    objectName: "downloadsView"
    color: Theme.background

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
                rows.currentIndex = 0
            if (rows.currentItem)
                rows.currentItem.forceActiveFocus()
        }
    }

    AppBar {
        id: bar
        width: parent.width
        screen: view.screen
        backName: "downloadsBack"
        title: App.t("downloads_title")
    }

    AppButton {
        objectName: "downloadsClear"
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: bar.verticalCenter
        visible: view.screen.downloads.count > view.screen.downloads.running
        activeFocusOnTab: true
        flat: true
        iconCode: 0xe0b8 // clear_all
        text: App.t("downloads_clear")
        onClicked: view.screen.downloads.clearFinished()
    }

    Label {
        objectName: "downloadsEmpty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 640)
        visible: rows.count === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: App.t("downloads_empty")
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 18
    }

    ListView {
        id: rows
        objectName: "downloadRows"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 40, 900)
        spacing: 10
        clip: true
        currentIndex: -1
        ListKeys.enabled: true
        model: view.screen.downloads
        delegate: FocusScope {
            id: row
            required property int index
            required property string name
            required property string state
            required property bool hasProgress
            required property real progress
            required property string progressText
            required property string detail
            readonly property bool running: row.state === "running"

            objectName: "download" + index
            width: rows.width
            height: 96
            activeFocusOnTab: true

            Rectangle {
                anchors.fill: parent
                radius: 14
                color: row.activeFocus ? "#2E3B52" : Theme.surface
                border.width: row.activeFocus ? 2 : 0
                border.color: Theme.amber
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 14
                spacing: 16

                Icon {
                    code: row.state === "done" ? 0xe86c /* check_circle */
                        : row.state === "failed" ? 0xe000 /* error */
                        : row.state === "cancelled" ? 0xe5c9 /* cancel */ : 0xe2c4 /* file_download */
                    size: 28
                    color: row.state === "done" ? Theme.success
                         : row.state === "failed" ? Theme.error
                         : row.state === "cancelled" ? Theme.textMuted : Theme.amber
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Label {
                        objectName: "downloadName" + row.index
                        Layout.fillWidth: true
                        text: row.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.pixelSize: 16
                        font.bold: true
                    }
                    ProgressBar {
                        objectName: "downloadBar" + row.index
                        Layout.fillWidth: true
                        visible: row.running
                        indeterminate: !row.hasProgress
                        value: row.progress
                    }
                    Label {
                        objectName: "downloadState" + row.index
                        Layout.fillWidth: true
                        text: row.detail === "" ? row.progressText : row.progressText + ": " + row.detail
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: row.state === "failed" ? Theme.error : Theme.textMuted
                        font.pixelSize: 13
                    }
                }

                AppButton {
                    objectName: "downloadCancel" + row.index
                    visible: row.running
                    focus: visible
                    flat: true
                    iconCode: 0xe5cd // close
                    text: App.t("cancel")
                    onClicked: view.screen.downloads.cancel(row.index)
                }
                AppButton {
                    objectName: "downloadOpenFolder" + row.index
                    visible: row.state === "done"
                    focus: visible
                    flat: true
                    iconCode: 0xe2c8 // folder_open
                    text: App.t("open_folder")
                    onClicked: view.screen.downloads.openFolder(row.index)
                }
            }
        }
    }
}

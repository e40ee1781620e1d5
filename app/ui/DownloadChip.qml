import QtQuick
import QtQuick.Controls
import Korvala

// The downloads of this run in a small chip: while any runs, their progress
// together; afterwards how many there were. Shown only once there is a
// download; activating it opens the downloads list.
AbstractButton {
    id: chip

    readonly property DownloadList downloads: App.downloads
    readonly property bool running: downloads.running > 0

    objectName: "downloadChip"
    visible: downloads.count > 0
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    implicitHeight: 40
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    padding: 0

    ToolTip.visible: chip.hovered
    ToolTip.text: App.t("downloads_title")

    background: Rectangle {
        radius: 20
        color: chip.activeFocus ? Theme.focusFill : Qt.rgba(1.0, 0.757, 0.027, 0.12)
        border.width: chip.activeFocus ? 2 : 1
        border.color: chip.activeFocus ? Theme.amber : Qt.rgba(1.0, 0.757, 0.027, 0.45)
        // The share done, as a band along the bottom.
        Rectangle {
            visible: chip.running && chip.downloads.progress >= 0
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 14
            anchors.bottomMargin: 5
            height: 3
            radius: 1.5
            width: Math.max(0, (parent.width - 28) * chip.downloads.progress)
            color: Theme.amber
        }
    }

    leftPadding: 14
    rightPadding: 14
    // No ids inside (controls build it late).
    contentItem: Row {
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            code: chip.running ? 0xe2c4 /* file_download */ : 0xe86c /* check_circle */
            size: 20
            color: Theme.amber
        }
        Label {
            objectName: "downloadChipText"
            anchors.verticalCenter: parent.verticalCenter
            // "%42", "2 · %42" with two running; the count once all ended.
            text: chip.running
                  ? (chip.downloads.running > 1 ? chip.downloads.running + " · " : "") + chip.downloads.progressText
                  : String(chip.downloads.count)
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 14
            font.bold: true
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// Stands in for the film download, which is not built yet: names what
// would be saved.
AppDialog {
    id: dialog

    required property DownloadStandInState state
    dialogState: state

    width: Math.min(480, parent ? parent.width - 48 : 480)
    onOpened: closeButton.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        Label {
            objectName: "downloadStandInTitle"
            text: "_downloadVodToDisk"
            color: Theme.amber
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            text: dialog.state.fileName
            color: Theme.text
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: dialog.state.address
            color: Theme.textMuted
            font.pixelSize: 12
            elide: Text.ElideMiddle
        }
        AppButton {
            id: closeButton
            objectName: "downloadStandInClose"
            Layout.alignment: Qt.AlignRight
            text: "OK"
            onClicked: dialog.state.dismiss()
        }
    }
}

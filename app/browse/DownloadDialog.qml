import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The progress of one film download: its name, an amber bar (moving without
// a value while the size is unknown), the percentage and cancel. A tap
// outside does not close it; Escape cancels like the button.
AppDialog {
    id: dialog

    required property DownloadState state
    dialogState: state

    width: Math.min(440, parent ? parent.width - 48 : 440)
    closePolicy: Popup.CloseOnEscape
    onOpened: cancelButton.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        Label {
            text: App.t("downloading")
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
            Layout.fillWidth: true
        }
        Label {
            objectName: "downloadName"
            text: dialog.state.name
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 15
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
        // The bar, 6 high: the share received, or a moving band while the
        // size is unknown.
        Rectangle {
            id: bar
            objectName: "downloadBar"
            readonly property bool indeterminate: !dialog.state.hasProgress
            Layout.fillWidth: true
            implicitHeight: 6
            radius: 3
            clip: true
            color: Qt.rgba(1, 1, 1, 0.1)
            Rectangle {
                visible: !bar.indeterminate
                width: dialog.state.progress * bar.width
                height: bar.height
                radius: 3
                color: Theme.amber
            }
            Rectangle {
                id: band
                visible: bar.indeterminate
                width: bar.width * 0.3
                height: bar.height
                radius: 3
                color: Theme.amber
                NumberAnimation on x {
                    running: bar.indeterminate && bar.visible
                    loops: Animation.Infinite
                    from: -band.width
                    to: bar.width
                    duration: 1200
                }
            }
        }
        Label {
            objectName: "downloadPercent"
            text: dialog.state.progressText
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 13
        }
        AppButton {
            id: cancelButton
            objectName: "downloadCancel"
            Layout.alignment: Qt.AlignRight
            activeFocusOnTab: true
            text: App.t("cancel")
            flat: true
            onClicked: dialog.state.cancel()
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// A yes/no question. No is the safe default and holds the focus first,
// unless the caller sets yesFocused (the dashboard's exit question).
AppDialog {
    id: dialog

    required property ConfirmState state
    dialogState: state

    width: Math.min(420, parent ? parent.width - 48 : 420)
    onOpened: (dialog.state.yesFocused ? yesButton : noButton).forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        Label {
            text: dialog.state.title
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
        Label {
            objectName: "confirmText"
            text: dialog.state.text
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 15
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 12
            AppButton {
                id: noButton
                objectName: "confirmNo"
                text: dialog.state.noText
                flat: true
                onClicked: dialog.state.answer(false)
            }
            AppButton {
                id: yesButton
                objectName: "confirmYes"
                text: dialog.state.yesText
                fillColor: dialog.state.destructive ? Theme.error : Theme.amber
                textColor: dialog.state.destructive ? "white" : "black"
                onClicked: dialog.state.answer(true)
            }
        }
    }
}

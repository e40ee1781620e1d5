import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// What a backup holds, then replace, merge or cancel; cancel holds the focus
// first, so Enter on an opened question changes nothing.
AppDialog {
    id: dialog

    required property BackupQuestionState state
    dialogState: state

    width: Math.min(480, parent ? parent.width - 48 : 480)
    onOpened: cancelButton.forceActiveFocus()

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
            objectName: "backupQuestionText"
            text: dialog.state.text
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 15
            lineHeight: 1.2
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 12
            AppButton {
                id: cancelButton
                objectName: "backupCancel"
                text: dialog.state.cancelText
                flat: true
                onClicked: dialog.state.dismiss()
            }
            AppButton {
                objectName: "backupMerge"
                text: dialog.state.mergeText
                fillColor: Theme.amber
                textColor: "black"
                onClicked: dialog.state.merge()
            }
            AppButton {
                objectName: "backupReplace"
                text: dialog.state.replaceText
                fillColor: Theme.error
                textColor: "white"
                onClicked: dialog.state.replace()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// A yes/no question. No is the safe default and holds the focus first,
// unless the caller sets yesFocused (the dashboard's exit question).
AppDialog {
    id: dialog

    property string title
    property string text
    property string yesText
    property string noText
    property bool destructive: false
    property bool yesFocused: false

    width: Math.min(420, parent ? parent.width - 48 : 420)
    onOpened: (yesFocused ? yesButton : noButton).forceActiveFocus()

    contentItem: ColumnLayout {
        spacing: 16

        Label {
            text: dialog.title
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
        Label {
            text: dialog.text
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
                text: dialog.noText
                flat: true
                onClicked: dialog.done(false)
            }
            AppButton {
                id: yesButton
                objectName: "confirmYes"
                text: dialog.yesText
                fillColor: dialog.destructive ? Theme.error : Theme.amber
                textColor: dialog.destructive ? "white" : "black"
                onClicked: dialog.done(true)
            }
        }
    }
}

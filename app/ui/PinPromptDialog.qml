pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The four-digit PIN keypad. Works with the pointer, the arrow keys and
// Enter, and the number keys of a keyboard.
AppDialog {
    id: dialog

    required property PinPrompt state
    dialogState: state

    width: Math.min(320, parent ? parent.width - 32 : 320)
    onOpened: key1.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 18

        Keys.onPressed: (event) => {
            if (event.text.length === 1 && event.text >= "0" && event.text <= "9") {
                dialog.state.addDigit(event.text)
                event.accepted = true
            } else if (event.key === Qt.Key_Backspace) {
                dialog.state.removeDigit()
                event.accepted = true
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon { name: "lock"; color: Theme.amber; size: 22 }
            Label {
                text: dialog.state.title
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 18
                font.bold: true
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            AppButton {
                objectName: "pinCancel"
                text: App.t("cancel")
                flat: true
                padding: 6
                font.pixelSize: 13
                onClicked: dialog.state.dismiss()
            }
        }

        Row {
            objectName: "pinIndicators"
            Layout.alignment: Qt.AlignHCenter
            spacing: 16
            Repeater {
                model: 4
                Rectangle {
                    required property int index
                    width: 16
                    height: 16
                    radius: 8
                    color: index < dialog.state.length ? Theme.amber : "transparent"
                    border.color: index < dialog.state.length ? Theme.amber : Theme.textMuted
                    border.width: 2
                }
            }
        }

        Grid {
            Layout.alignment: Qt.AlignHCenter
            columns: 3
            spacing: 12
            PadKey { id: key1; label: "1"; onClicked: dialog.state.addDigit(label) }
            PadKey { label: "2"; onClicked: dialog.state.addDigit(label) }
            PadKey { label: "3"; onClicked: dialog.state.addDigit(label) }
            PadKey { label: "4"; onClicked: dialog.state.addDigit(label) }
            PadKey { label: "5"; onClicked: dialog.state.addDigit(label) }
            PadKey { label: "6"; onClicked: dialog.state.addDigit(label) }
            PadKey { label: "7"; onClicked: dialog.state.addDigit(label) }
            PadKey { label: "8"; onClicked: dialog.state.addDigit(label) }
            PadKey { label: "9"; onClicked: dialog.state.addDigit(label) }
            Item { width: 64; height: 64 }
            PadKey { label: "0"; onClicked: dialog.state.addDigit(label) }
            PadKey {
                objectName: "pinBackspace"
                iconName: "backspace"
                onClicked: dialog.state.removeDigit()
            }
        }
    }
}

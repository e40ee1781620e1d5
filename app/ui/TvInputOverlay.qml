import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// Full-screen text entry for remote controls. Yields the text exactly as
// typed on OK or Enter, nothing on cancel.
Popup {
    id: overlay

    required property TextEntryState state
    property Item returnFocusTo: null

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 48
    closePolicy: Popup.CloseOnEscape
    onClosed: overlay.state.dismiss()
    onOpened: field.forceActiveFocus()

    background: Rectangle {
        color: Qt.rgba(0.02, 0.03, 0.05, 0.94)
    }

    ColumnLayout {
        anchors.fill: parent
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: overlay.state.label
                textFormat: Text.PlainText
                color: Theme.amber
                font.pixelSize: 32
                font.bold: true
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            AppButton {
                id: cancelButton
                objectName: "tvInputCancel"
                text: App.t("cancel")
                flat: true
                onClicked: overlay.state.dismiss()
            }
        }
        Item { Layout.fillHeight: true }
        TextField {
            id: field
            objectName: "tvInputField"
            Layout.fillWidth: true
            text: overlay.state.text
            color: "white"
            font.pixelSize: 28
            echoMode: overlay.state.obscure ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            inputMethodHints: overlay.state.isUrl ? (Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase) : Qt.ImhNone
            background: Rectangle {
                color: Theme.surface
                radius: 10
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? Theme.amber : Theme.surfaceHigh
            }
            onAccepted: overlay.state.accept(field.text)
            Keys.onPressed: (event) => {
                // No on-screen keyboard on the desktop: Up and Down leave the field.
                if (Qt.inputMethod.visible)
                    return
                if (event.key === Qt.Key_Up) {
                    cancelButton.forceActiveFocus()
                    event.accepted = true
                } else if (event.key === Qt.Key_Down) {
                    okButton.forceActiveFocus()
                    event.accepted = true
                }
            }
        }
        AppButton {
            id: okButton
            objectName: "tvInputOk"
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 16
            Layout.minimumWidth: 120
            Layout.minimumHeight: 50
            text: App.t("ok")
            onClicked: overlay.state.accept(field.text)
        }
    }
}

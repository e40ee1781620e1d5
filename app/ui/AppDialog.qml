import QtQuick
import QtQuick.Controls
import Korvala

// Base of every modal dialog: dimmed backdrop, dark card, closes on Escape
// and on a tap outside (which yields no result). A dialog puts its content in
// one child that fills the popup (anchors.fill: parent); the popup takes its
// size from that child.
Popup {
    id: dialog

    property Item returnFocusTo: null
    // The dialog's C++ side; subclasses narrow its type with their own
    // required property of the same name.
    property DialogState dialogState: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (dialog.dialogState) dialog.dialogState.dismiss()

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.6)
    }
    background: Rectangle {
        color: Theme.surface
        radius: 16
    }
}

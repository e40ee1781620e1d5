import QtQuick
import QtQuick.Controls
import Korvala

// Base of every modal dialog: dimmed backdrop, dark card, closes on Escape
// and on a tap outside (which yields no result).
Popup {
    id: dialog

    required property int dialogId
    property bool finished: false
    property Item returnFocusTo: null

    // Closes with a result; undefined means dismissed.
    function done(result) {
        if (finished)
            return
        finished = true
        App.dialogs.finish(dialogId, result)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: done(undefined)

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.6)
    }
    background: Rectangle {
        color: Theme.surface
        radius: 16
    }
}

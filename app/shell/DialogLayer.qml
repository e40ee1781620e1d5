pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Korvala

// Shows the dialogs the dialog host asks for. A view that cannot be made is
// reported back, so the caller sees a failure rather than a dismissal.
Item {
    id: layer

    property var openDialogs: ({})

    Connections {
        target: App.dialogs
        function onOpenRequested(id: int, component: url, state: DialogState) {
            const c = Qt.createComponent(component)
            if (c.status !== Component.Ready) {
                App.dialogs.viewFailed(id, c.errorString())
                return
            }
            // Focus goes back where it was when the dialog closes.
            const dialog = c.createObject(layer, { "state": state, "returnFocusTo": layer.Window.activeFocusItem })
            if (!dialog) {
                App.dialogs.viewFailed(id, c.errorString() || "createObject")
                return
            }
            layer.openDialogs[id] = dialog
            // The dialogs are popups, except the file picker, which opens the platform's own.
            const popup = dialog as Popup
            const picker = dialog as FilePickDialog
            if (popup)
                popup.open()
            else if (picker)
                picker.open()
        }
        function onCloseRequested(id: int) {
            const dialog = layer.openDialogs[id]
            if (!dialog)
                return
            delete layer.openDialogs[id]
            const back = dialog.returnFocusTo
            dialog.close()
            dialog.destroy()
            if (back)
                back.forceActiveFocus()
        }
    }
}

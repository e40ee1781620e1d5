import QtQuick
import QtQuick.Window
import Korvala

// Shows the dialogs the dialog host asks for and reports how they closed.
Item {
    id: layer

    property var openDialogs: ({})

    Connections {
        target: App.dialogs
        function onOpenRequested(id, component, properties) {
            const c = Qt.createComponent(component)
            if (c.status !== Component.Ready) {
                console.warn("[Dialog]", c.errorString())
                App.dialogs.finish(id, undefined)
                return
            }
            // Focus goes back where it was when the dialog closes.
            const props = Object.assign({ "dialogId": id, "returnFocusTo": layer.Window.activeFocusItem }, properties)
            const dialog = c.createObject(layer, props)
            if (!dialog) {
                App.dialogs.finish(id, undefined)
                return
            }
            layer.openDialogs[id] = dialog
            dialog.open()
        }
        function onCloseRequested(id) {
            const dialog = layer.openDialogs[id]
            if (!dialog)
                return
            delete layer.openDialogs[id]
            dialog.finished = true
            const back = dialog.returnFocusTo
            dialog.close()
            dialog.destroy()
            if (back)
                back.forceActiveFocus()
        }
    }
}

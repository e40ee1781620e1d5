import QtQuick
import QtQuick.Dialogs
import Korvala

// The platform's file-open dialog for one playlist file. Yields
// {"file": address} when a file was chosen, nothing when closed.
Item {
    id: picker

    required property int dialogId
    property bool finished: false
    property Item returnFocusTo: null

    function open() { dialog.open() }
    function close() { dialog.close() }
    function done(result) {
        if (finished)
            return
        finished = true
        App.dialogs.finish(dialogId, result)
    }

    FileDialog {
        id: dialog
        title: App.t("pick_m3u_file")
        fileMode: FileDialog.OpenFile
        nameFilters: ["M3U (*.m3u *.m3u8)"]
        onAccepted: picker.done({ "file": dialog.selectedFile.toString() })
        onRejected: picker.done(undefined)
    }
}

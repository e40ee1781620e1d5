import QtQuick
import QtQuick.Dialogs
import Korvala

// The platform's file-open dialog for one playlist file.
Item {
    id: picker

    required property FilePickState state
    property Item returnFocusTo: null

    function open() {
        dialog.open()
        // A platform dialog that cannot show itself never becomes visible.
        if (!dialog.visible)
            picker.state.fail("the file dialog did not open")
    }
    function close() { dialog.close() }

    FileDialog {
        id: dialog
        title: App.t("pick_m3u_file")
        fileMode: FileDialog.OpenFile
        nameFilters: ["M3U (*.m3u *.m3u8)"]
        onAccepted: picker.state.choose(dialog.selectedFile)
        onRejected: picker.state.dismiss()
    }
}

import QtQuick
import QtQuick.Dialogs
import Korvala

// The platform's file dialog for one file to open or to write.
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
        title: picker.state.title
        fileMode: picker.state.saveMode ? FileDialog.SaveFile : FileDialog.OpenFile
        nameFilters: picker.state.nameFilters
        defaultSuffix: picker.state.defaultSuffix
        onAccepted: picker.state.choose(dialog.selectedFile)
        onRejected: picker.state.dismiss()
    }
}

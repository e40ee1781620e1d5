import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// Plays one stream address without saving anything: yields the typed text.
AppDialog {
    id: sheet

    required property TextEntryState state
    dialogState: state

    anchors.centerIn: undefined
    x: ((parent ? parent.width : 0) - width) / 2
    y: (parent ? parent.height : 0) - height
    width: Math.min(640, parent ? parent.width : 640)
    onOpened: field.forceActiveFocus()
    background: Rectangle {
        color: Theme.surface
        radius: 20
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 40
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.25)
        }
        RowLayout {
            spacing: 10
            Icon { name: "play_circle"; color: Theme.amber; size: 26 }
            Label {
                text: App.t("play_single_stream")
                color: Theme.text
                font.pixelSize: 19
                font.bold: true
            }
        }
        TextField {
            id: field
            objectName: "singleStreamField"
            Layout.fillWidth: true
            placeholderText: "https://.../stream.m3u8"
            placeholderTextColor: Theme.textMuted
            color: Theme.text
            font.pixelSize: 16
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            background: Rectangle {
                radius: 10
                color: Theme.background
                border.width: field.activeFocus ? 1.5 : 0
                border.color: Theme.amber
            }
            onAccepted: sheet.state.accept(field.text.trim())
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            AppButton {
                objectName: "singleStreamCancel"
                flat: true
                text: App.t("cancel")
                onClicked: sheet.state.dismiss()
            }
            AppButton {
                objectName: "singleStreamPlay"
                text: App.t("play")
                onClicked: sheet.state.accept(field.text.trim())
            }
        }
    }
}

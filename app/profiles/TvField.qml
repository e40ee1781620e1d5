import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// A field for remote controls: shows the value (or the dimmed label) and
// opens the full-screen text entry on Select, Enter or a tap.
AbstractButton {
    id: box

    property string iconName
    property string label
    property string value
    property bool obscure: false

    Layout.fillWidth: true
    implicitHeight: 60
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        radius: 12
        color: Theme.surface
        border.width: box.activeFocus ? 2 : 1
        border.color: box.activeFocus ? Theme.amber : Qt.rgba(1, 1, 1, 0.12)
    }
    contentItem: RowLayout {
        spacing: 12
        Icon {
            name: box.iconName
            size: 22
            color: box.activeFocus ? Theme.amber : Theme.textMuted
            Layout.leftMargin: 6
        }
        Label {
            Layout.fillWidth: true
            text: box.value.length === 0 ? box.label : (box.obscure ? "••••••••" : box.value)
            textFormat: Text.PlainText
            color: box.value.length === 0 ? Theme.textMuted : Theme.text
            opacity: box.value.length === 0 ? 0.7 : 1
            font.pixelSize: 18
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Icon {
            name: "edit"
            size: 20
            color: box.activeFocus ? Theme.amber : Theme.textMuted
            Layout.rightMargin: 6
        }
    }
}

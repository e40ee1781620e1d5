import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// One count of the loading view: icon, short label and the number so far.
Rectangle {
    id: chip

    property int iconCode
    property string label
    property int count
    property color accent

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 40
    radius: 20
    color: Qt.rgba(accent.r, accent.g, accent.b, 0.12)
    border.width: 1
    border.color: Qt.rgba(accent.r, accent.g, accent.b, 0.45)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon { code: chip.iconCode; size: 18; color: chip.accent }
        Label {
            text: chip.label
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 14
        }
        Label {
            objectName: "chipCount"
            text: chip.count
            textFormat: Text.PlainText
            color: chip.accent
            font.pixelSize: 16
            font.bold: true
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// One numbered instruction: the number in an amber circle, then the text.
RowLayout {
    id: step

    required property int number
    required property string text
    property bool compact: false

    spacing: compact ? 8 : 12

    Rectangle {
        Layout.alignment: Qt.AlignTop
        implicitWidth: step.compact ? 22 : 28
        implicitHeight: implicitWidth
        radius: implicitWidth / 2
        color: Theme.amber
        Label {
            anchors.centerIn: parent
            text: step.number
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: step.compact ? 12 : 14
            font.bold: true
        }
    }
    Label {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: step.text
        textFormat: Text.PlainText
        color: Theme.text
        wrapMode: Text.Wrap
        font.pixelSize: step.compact ? 13 : 16
    }
}

import QtQuick
import QtQuick.Controls
import Korvala

// An app bar: the screen's back control (Escape does the same) and the title.
Item {
    id: bar

    required property Screen screen
    property string title
    property string backName: "appBarBack"
    property bool compact: false
    readonly property Item backButton: back

    implicitHeight: compact ? 44 : 60

    TvBackButton {
        id: back
        objectName: bar.backName
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        screen: bar.screen
        activeFocusOnTab: true
        iconSize: bar.compact ? 20 : 24
        padding: bar.compact ? 6 : 8
    }
    Label {
        objectName: bar.backName + "Title"
        anchors.left: back.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: bar.compact ? 18 : 22
        font.bold: true
        elide: Text.ElideRight
    }
}

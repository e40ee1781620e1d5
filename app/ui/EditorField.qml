import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// A text field of the forms (profile editor, guide settings): its label
// inside (the placeholder while empty, unless the field shows an example
// there; a small title above the text once it holds some), small grey icon at
// the start, dark fill, amber border while focused, an optional button at the
// end.
TextField {
    id: field

    property string label
    property string iconName
    property string endIconName
    property string endTooltip
    signal endClicked()

    readonly property bool labelAbove: field.length > 0

    Layout.fillWidth: true
    implicitHeight: 56
    leftPadding: 44
    rightPadding: endIconName.length > 0 ? 52 : 14
    // With text, the text moves down under its title.
    topPadding: labelAbove ? 24 : 6
    bottomPadding: labelAbove ? 4 : 6
    color: Theme.text
    font.pixelSize: 16
    placeholderText: label
    placeholderTextColor: Theme.textMuted
    selectByMouse: true
    activeFocusOnTab: true

    background: Rectangle {
        radius: 12
        color: Theme.surface
        border.width: field.activeFocus ? 1.5 : 0
        border.color: Theme.amber
    }
    Label {
        objectName: field.objectName + "Label"
        visible: field.labelAbove
        x: field.leftPadding
        y: 8
        width: field.width - field.leftPadding - field.rightPadding
        text: field.label
        textFormat: Text.PlainText
        color: field.activeFocus ? Theme.amber : Theme.textMuted
        font.pixelSize: 12
        elide: Text.ElideRight
    }
    Icon {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: field.iconName
        size: 20
        color: field.activeFocus ? Theme.amber : Theme.textMuted
    }
    CircleIconButton {
        objectName: field.objectName + "End"
        visible: field.endIconName.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        iconName: field.endIconName
        iconSize: 20
        iconColor: Theme.textMuted
        tooltip: field.endTooltip
        onClicked: field.endClicked()
    }
}

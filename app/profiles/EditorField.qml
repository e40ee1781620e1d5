import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// A text field of the profile editor: label inside, small grey icon at the
// start, dark fill, amber border while focused, an optional button at the end.
TextField {
    id: field

    property string iconName
    property string endIconName
    property string endTooltip
    signal endClicked()

    Layout.fillWidth: true
    implicitHeight: 56
    leftPadding: 44
    rightPadding: endIconName.length > 0 ? 52 : 14
    color: Theme.text
    font.pixelSize: 16
    placeholderTextColor: Theme.textMuted
    selectByMouse: true
    activeFocusOnTab: true

    background: Rectangle {
        radius: 12
        color: Theme.surface
        border.width: field.activeFocus ? 1.5 : 0
        border.color: Theme.amber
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

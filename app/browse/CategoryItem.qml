import QtQuick
import QtQuick.Controls
import Korvala

// One item of the browser's category list: label on one line, the number of
// titles in a badge, a tint and a bar in its colour when selected, stronger
// while focused; a hidden category (listed while hidden ones are shown) is
// dimmed with a crossed eye. The menu key or a long Enter (the remote's key
// held until it repeats) or a long press asks for the organisation menu.
// The properties are the roles of the category model.
AbstractButton {
    id: item

    required property string key
    required property string label
    required property int count
    required property int kind
    required property bool selected
    required property bool hidden
    property real labelSize: 12

    signal entered()
    signal menuRequested()
    // One menu per press of Enter, however long it repeats.
    property bool menuAsked: false

    readonly property color accent: kind === CategoryListModel.ContinueWatching ? "#FF5252" : Theme.amber
    readonly property int iconCode: kind === CategoryListModel.ContinueWatching ? 0xe889 // history
                                  : kind === CategoryListModel.Recommendations ? 0xe8dc // thumb_up
                                  : hidden ? 0xe8f5 : 0 // visibility_off

    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: Math.max(40, labelSize * 2.6)
    leftPadding: 14
    rightPadding: 10

    onPressAndHold: item.menuRequested()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu) {
            event.accepted = true
            item.menuRequested()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
            event.accepted = true
            if (!event.isAutoRepeat) {
                item.menuAsked = false
                item.entered()
            } else if (!item.menuAsked) {
                item.menuAsked = true
                item.menuRequested()
            }
        }
    }

    background: Rectangle {
        radius: 6
        color: item.activeFocus ? Qt.rgba(item.accent.r, item.accent.g, item.accent.b, 0.18)
             : item.selected ? Qt.rgba(item.accent.r, item.accent.g, item.accent.b, 0.10) : "transparent"
        Behavior on color { ColorAnimation { duration: 180 } }
        Rectangle {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height - 12
            width: item.activeFocus ? 4 : 3
            radius: 2
            color: item.accent
            visible: item.selected || item.activeFocus
            Behavior on width { NumberAnimation { duration: 180 } }
        }
    }

    Item {
        x: item.leftPadding
        y: item.topPadding
        width: item.availableWidth
        height: item.availableHeight
        Icon {
            id: kindIcon
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            code: item.iconCode
            visible: item.iconCode > 0
            size: item.labelSize + 4
            color: item.hidden ? Theme.textMuted : item.accent
        }
        Text {
            anchors.left: kindIcon.visible ? kindIcon.right : parent.left
            anchors.leftMargin: kindIcon.visible ? 8 : 0
            anchors.right: badge.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: item.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: item.labelSize
            font.bold: item.selected
            font.italic: item.hidden
            opacity: item.hidden ? 0.6 : 1
            color: item.selected || item.activeFocus ? "white" : Theme.textMuted
        }
        Rectangle {
            id: badge
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: countText.implicitWidth + 12
            height: countText.implicitHeight + 4
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.08)
            Text {
                id: countText
                anchors.centerIn: parent
                text: item.count
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: Theme.textMuted
            }
        }
    }
}

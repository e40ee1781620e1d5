pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The browser's organisation menu of one category or live channel: the
// actions the screen offers for it ({action, label} maps), beside the row
// that asked. Escape or a tap outside closes it without a choice; the focus
// goes back to that row.
Popup {
    id: menu

    property var items: []
    property Item origin: null

    signal chosen(int action)

    objectName: "organiseMenu"
    parent: Overlay.overlay
    modal: true
    dim: false
    focus: true
    padding: 6
    width: 240
    height: list.contentHeight + 2 * padding
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Opens beside the row, kept inside the window.
    function openFor(row: Item, actions) {
        menu.origin = row
        menu.items = actions
        const at = row.mapToItem(null, row.width + 6, 0)
        const windowWidth = parent ? parent.width : 1280
        const windowHeight = parent ? parent.height : 720
        menu.x = Math.max(8, Math.min(at.x, windowWidth - menu.width - 8))
        menu.y = Math.max(8, Math.min(at.y, windowHeight - menu.height - 8))
        menu.open()
    }
    // The rows of new items are made at the next layout: make them now, so
    // the first one can take the focus.
    onOpened: {
        list.forceLayout()
        list.currentIndex = 0
        if (list.currentItem)
            list.currentItem.forceActiveFocus()
        else
            list.forceActiveFocus()
    }
    onClosed: if (menu.origin !== null) menu.origin.forceActiveFocus()

    background: Rectangle {
        color: Theme.surface
        radius: 12
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }

    ListView {
        id: list
        objectName: "organiseMenuList"
        anchors.fill: parent
        interactive: false
        model: menu.items
        ListKeys.enabled: true
        delegate: ItemDelegate {
            id: row
            required property int index
            required property var modelData

            objectName: "organiseItem" + index
            width: ListView.view.width
            height: 40
            focusPolicy: Qt.StrongFocus
            contentItem: Item {}
            onClicked: {
                const action = row.modelData.action
                menu.close()
                menu.chosen(action)
            }
            background: Rectangle {
                radius: 8
                color: row.activeFocus ? Theme.focusFill : (row.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent")
                border.width: row.activeFocus ? 1.5 : 0
                border.color: Theme.amber
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                width: row.width - 24
                textFormat: Text.PlainText
                text: row.modelData.label
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                color: Theme.text
            }
        }
    }
}

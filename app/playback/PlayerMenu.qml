pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// A pop-up menu of the player (speed, sleep, subtitles), its top 6 below the
// button that opened it, at most 60 % of the window tall and scrolling when
// longer. Escape or a tap outside closes it without a choice.
Popup {
    id: menu

    required property PlayerMenuState state
    property Item returnFocusTo: null

    readonly property real windowWidth: parent ? parent.width : 1280
    readonly property real windowHeight: parent ? parent.height : 720

    objectName: state.name
    parent: Overlay.overlay
    modal: true
    dim: false
    focus: true
    padding: 6
    width: 260
    height: Math.min(list.contentHeight + 2 * padding, 0.6 * windowHeight)
    // Under its button, kept inside the window; centred when it has no button.
    x: state.anchor.width > 0 ? Math.max(8, Math.min(state.anchor.x, windowWidth - width - 8))
                              : (windowWidth - width) / 2
    y: state.anchor.height > 0 ? state.anchor.y + state.anchor.height + 6 : (windowHeight - height) / 2
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: menu.state.dismiss()
    onOpened: {
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i) as ItemDelegate
            if (row && row.enabled) {
                list.currentIndex = i
                row.forceActiveFocus()
                return
            }
        }
        list.forceActiveFocus()
    }

    background: Rectangle {
        color: Theme.surface
        radius: 12
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }

    ListView {
        id: list
        objectName: menu.state.name + "List"
        anchors.fill: parent
        clip: true
        model: menu.state.items
        boundsBehavior: Flickable.StopAtBounds
        ListKeys.enabled: true
        ScrollBar.vertical: ScrollBar {}
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string label
            required property string iconName
            required property string badge
            required property bool isChecked
            required property bool showsCheck
            required property bool itemEnabled
            required property bool warning

            objectName: menu.state.name + "Item" + index
            text: label
            width: ListView.view.width
            height: 44
            enabled: itemEnabled
            focusPolicy: Qt.StrongFocus
            contentItem: Item {}
            onClicked: menu.state.choose(index)
            background: Rectangle {
                radius: 8
                color: row.activeFocus ? Theme.focusFill : (row.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent")
                border.width: row.activeFocus ? 1.5 : 0
                border.color: Theme.amber
            }
            Row {
                anchors.fill: parent
                anchors.leftMargin: 10
                spacing: 10
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.showsCheck || row.iconName.length > 0
                    name: row.showsCheck ? (row.isChecked ? "check_circle" : "radio_button_unchecked") : row.iconName
                    size: 18
                    color: row.warning ? Theme.error : (row.isChecked ? Theme.amber : Theme.textMuted)
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.badge.length > 0
                    width: badgeText.implicitWidth + 10
                    height: 18
                    radius: 4
                    color: Theme.amber
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: row.badge
                        font.pixelSize: 10
                        font.bold: true
                        color: "black"
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 90
                    textFormat: Text.PlainText
                    text: row.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 14
                    font.bold: row.isChecked && row.showsCheck
                    color: row.warning ? Theme.error
                         : !row.itemEnabled ? Theme.textMuted
                         : (row.isChecked && row.showsCheck ? Theme.amber : Theme.text)
                    wrapMode: row.itemEnabled ? Text.NoWrap : Text.Wrap
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.isChecked && !row.showsCheck
                    name: "check"
                    size: 18
                    color: Theme.amber
                }
            }
        }
    }
}

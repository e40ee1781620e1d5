pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The stored profiles as cards, and the wide add button floating at the bottom.
Rectangle {
    id: view

    required property AccountScreen screen

    objectName: "accountView"
    color: Theme.background

    // On a television the add button holds the focus first; on the desktop
    // the first card does. Back on top, the focus goes where it was.
    property Item lastFocused: null
    readonly property Item focusItem: view.Window.activeFocusItem
    onFocusItemChanged: {
        for (let p = focusItem; p !== null; p = p.parent) {
            if (p === view && focusItem !== view) {
                lastFocused = focusItem
                return
            }
        }
    }
    onActiveFocusChanged: if (activeFocus) focusLater.restart()
    Component.onCompleted: focusLater.restart()
    Timer {
        id: focusLater
        interval: 0
        onTriggered: {
            if (view.lastFocused !== null && view.lastFocused.visible) {
                view.lastFocused.forceActiveFocus()
                return
            }
            if (App.isTvMode || cards.count === 0) {
                addButton.forceActiveFocus()
                return
            }
            cards.currentIndex = Math.max(0, cards.currentIndex)
            if (cards.currentItem)
                cards.currentItem.forceActiveFocus()
        }
    }
    // The list was replaced (a profile edited or deleted): a card that held
    // the focus is gone, so the focus goes to the card at its place.
    Connections {
        target: view.screen
        function onProfilesChanged() { refocus.restart() }
    }
    Timer {
        id: refocus
        interval: 0
        onTriggered: {
            const f = view.focusItem
            if (f !== null && f.visible && f !== view)
                return
            view.lastFocused = null
            focusLater.restart()
        }
    }

    AppBar {
        id: bar
        width: parent.width
        screen: view.screen
        backName: "accountBack"
        title: App.t("my_profiles")
    }

    Label {
        objectName: "accountEmpty"
        visible: view.screen.isEmpty
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 560)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: view.screen.listUnreadable ? App.t("profiles_unreadable") : App.t("no_account")
        textFormat: Text.PlainText
        color: view.screen.listUnreadable ? Theme.error : Theme.textMuted
        font.pixelSize: 16
    }

    ListView {
        id: cards
        objectName: "profileCards"
        anchors.top: bar.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 760)
        spacing: 10
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Room under the last card for the floating button.
        bottomMargin: 96
        ListKeys.enabled: true
        model: view.screen.cards
        delegate: ProfileCard {
            required property int index
            objectName: "profileCard" + index
            width: cards.width
            onSelectClicked: view.screen.selectProfile(index)
            onEditClicked: view.screen.editProfile(index)
            onDeleteClicked: view.screen.deleteProfile(index)
        }
    }

    // The wide add button: amber, white with an amber ring while focused.
    AbstractButton {
        id: addButton
        objectName: "addProfile"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, 420)
        height: 52
        focusPolicy: Qt.StrongFocus
        activeFocusOnTab: true
        onClicked: view.screen.addProfile()
        background: Rectangle {
            radius: 26
            color: addButton.activeFocus ? "white" : Theme.amber
            border.width: addButton.activeFocus ? 3 : 0
            border.color: Theme.amber
        }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 8
                Icon {
                    name: "add"
                    color: "black"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: App.t("add_new")
                    color: "black"
                    font.pixelSize: 15
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}

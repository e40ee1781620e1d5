pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The continue-watching row above the poster grid: a header with "clear
// all", a horizontal list of cards and a thin divider.
Item {
    id: row

    required property MainContentScreen screen

    implicitHeight: header.height + cards.height + 14

    Item {
        id: header
        width: parent.width
        height: 30
        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: App.t("continue_watching")
            font.pixelSize: 14
            font.bold: true
            color: Theme.text
        }
        AbstractButton {
            id: clearButton
            objectName: "clearContinueButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            activeFocusOnTab: true
            focusPolicy: Qt.StrongFocus
            padding: 4
            onClicked: row.screen.askClearContinueWatching()
            background: Rectangle {
                radius: 6
                color: clearButton.activeFocus ? Qt.rgba(1.0, 0.757, 0.027, 0.15) : "transparent"
                border.width: clearButton.activeFocus ? 2 : 0
                border.color: Theme.amber
            }
            contentItem: Row {
                spacing: 4
                Icon {
                    code: 0xe16c // delete_sweep
                    size: 16
                    color: Theme.textMuted
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: App.t("clear_all")
                    font.pixelSize: 12
                    color: Theme.textMuted
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    ListView {
        id: cards
        objectName: "continueRow"
        anchors.top: header.bottom
        anchors.topMargin: 4
        width: parent.width
        height: 130
        orientation: ListView.Horizontal
        spacing: 10
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ListKeys.enabled: true
        model: row.screen.continueItems
        delegate: ContinueCard {
            required property int index
            objectName: "continueCard" + index
            onClicked: row.screen.openContinueItem(index)
            onEntered: row.screen.openContinueItem(index)
            onRemoveAsked: row.screen.askRemoveContinueItem(index)
        }
    }

    Rectangle {
        anchors.top: cards.bottom
        anchors.topMargin: 9
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.08)
    }
}

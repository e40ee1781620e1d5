import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// One profile of the account screen: the main area (select) with the badge,
// the name, a lock, the "XTREAM" mark and the active line, then the edit and
// delete buttons. The properties are the roles of the card model.
FocusScope {
    id: card

    required property string name
    required property color profileColor
    required property string glyph
    required property bool isActive
    required property bool hasPin
    required property bool isXtream

    signal selectClicked()
    signal editClicked()
    signal deleteClicked()

    // The main area's focus, which the card look follows.
    readonly property bool focused: main.activeFocus

    implicitHeight: 76
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: card.isActive ? Qt.rgba(card.profileColor.r, card.profileColor.g, card.profileColor.b, 0.1)
             : card.focused ? "#2E3B52" : Theme.surface
        border.width: card.isActive ? 2 : (card.focused ? 1.5 : 0)
        border.color: card.isActive ? card.profileColor : Qt.rgba(1, 1, 1, 0.6)
    }
    // The keyboard focus on the active card: an amber ring inside its own border.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 3
        radius: 12
        visible: card.focused && card.isActive
        color: "transparent"
        border.width: 1.5
        border.color: Theme.amber
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 10
        spacing: 6

        AbstractButton {
            id: main
            objectName: card.objectName + "Main"
            Layout.fillWidth: true
            Layout.fillHeight: true
            focus: true
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: true
            onClicked: card.selectClicked()
            background: Item {}
            contentItem: RowLayout {
                spacing: 14
                Rectangle {
                    Layout.leftMargin: 8
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: 20
                    color: Qt.rgba(card.profileColor.r, card.profileColor.g, card.profileColor.b, 0.15)
                    border.width: 1.5
                    border.color: Qt.rgba(card.profileColor.r, card.profileColor.g, card.profileColor.b, 0.6)
                    Text {
                        anchors.centerIn: parent
                        text: card.glyph
                        textFormat: Text.PlainText
                        font.family: Theme.iconFont
                        font.pixelSize: 22
                        color: card.profileColor
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Label {
                            objectName: card.objectName + "Name"
                            // As wide as the name, at most what the lock and badge
                            // leave: the row gives it room, the cap keeps them beside it.
                            Layout.fillWidth: true
                            Layout.maximumWidth: implicitWidth
                            text: card.name
                            textFormat: Text.PlainText
                            color: card.focused ? card.profileColor : "white"
                            font.pixelSize: 16
                            font.bold: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Icon {
                            objectName: card.objectName + "Lock"
                            visible: card.hasPin
                            name: "lock"
                            size: 16
                            color: card.profileColor
                        }
                        Rectangle {
                            objectName: card.objectName + "Xtream"
                            visible: card.isXtream
                            implicitWidth: 58
                            implicitHeight: 18
                            radius: 4
                            color: "#7C3AED"
                            Text {
                                anchors.centerIn: parent
                                text: "XTREAM"
                                color: "white"
                                font.pixelSize: 10
                                font.bold: true
                            }
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Label {
                        objectName: card.objectName + "State"
                        Layout.fillWidth: true
                        text: card.isActive ? App.t("active_profile") : App.t("tap_to_switch")
                        textFormat: Text.PlainText
                        color: card.isActive ? card.profileColor : Theme.textMuted
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
            }
        }
        AccountIconButton {
            objectName: card.objectName + "Edit"
            iconName: "edit"
            iconColor: Theme.textMuted
            activeFocusOnTab: true
            onClicked: card.editClicked()
        }
        AccountIconButton {
            objectName: card.objectName + "Delete"
            iconName: "delete"
            iconColor: Theme.error
            activeFocusOnTab: true
            onClicked: card.deleteClicked()
        }
    }
}

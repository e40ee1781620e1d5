pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The three interface languages as radio rows, each under its own name.
Rectangle {
    id: view

    required property LanguageScreen screen

    objectName: "languageView"
    color: Theme.background

    onActiveFocusChanged: if (activeFocus) focusLater.restart()
    Component.onCompleted: focusLater.restart()
    Timer {
        id: focusLater
        interval: 0
        onTriggered: {
            if (rows.currentIndex < 0)
                rows.currentIndex = Math.max(0, view.screen.selectedRow)
            if (rows.currentItem)
                rows.currentItem.forceActiveFocus()
        }
    }

    AppBar {
        id: bar
        width: parent.width
        screen: view.screen
        backName: "languageBack"
        title: App.t("language_options")
    }

    ListView {
        id: rows
        objectName: "languageRows"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 40, 720)
        spacing: 10
        currentIndex: -1
        interactive: false
        ListKeys.enabled: true
        model: view.screen.languages
        delegate: AbstractButton {
            id: row
            required property int index
            required property string name
            required property bool selected
            objectName: "language" + index
            width: rows.width
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: true
            padding: 16
            text: name
            onClicked: view.screen.chooseLanguage(index)
            background: Rectangle {
                radius: 14
                color: row.activeFocus ? "#2E3B52" : Theme.surface
                border.width: row.activeFocus ? 2 : (row.selected ? 1.5 : 0)
                border.color: row.activeFocus ? Theme.amber : Qt.rgba(1.0, 0.757, 0.027, 0.5)
            }
            contentItem: RowLayout {
                spacing: 14
                Icon {
                    name: row.selected ? "radio_button_checked" : "radio_button_unchecked"
                    color: row.selected ? Theme.amber : Theme.textMuted
                }
                Label {
                    Layout.fillWidth: true
                    text: row.name
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 16
                    font.bold: row.selected
                }
            }
        }
    }
}

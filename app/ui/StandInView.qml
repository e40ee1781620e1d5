import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// Placeholder for a screen that is not built yet: says which screen would
// open and with what.
Item {
    id: view

    required property StandInScreen screen

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        Icon { name: "tv"; size: 64; color: Theme.amber; Layout.alignment: Qt.AlignHCenter }
        Label {
            objectName: "standInName"
            text: view.screen.screenName
            color: Theme.text
            font.pixelSize: 28
            font.bold: true
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "standInArguments"
            text: view.screen.argumentsText
            color: Theme.textMuted
            font.pixelSize: 16
            Layout.alignment: Qt.AlignHCenter
        }
    }
}

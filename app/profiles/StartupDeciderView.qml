import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The first screen: a progress ring while deciding, then the profile chooser
// when the active profile asks for its PIN.
Item {
    id: view

    required property StartupDecider screen

    BusyIndicator {
        anchors.centerIn: parent
        visible: view.screen.choice !== StartupDecider.Chooser
        running: visible
        palette.dark: Theme.amber
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: view.screen.choice === StartupDecider.Chooser
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 64)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            width: Math.min(flick.width - 48, 900)
            x: (flick.width - width) / 2
            y: Math.max(32, (flick.contentHeight - implicitHeight) / 2)
            spacing: 24

            Icon {
                name: "lock"
                size: 56
                color: Theme.amber
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                objectName: "chooserTitle"
                text: App.t("select_profile_title")
                color: Theme.text
                font.pixelSize: 28
                font.bold: true
                Layout.alignment: Qt.AlignHCenter
            }
            Flow {
                id: tiles
                objectName: "profileTiles"
                Layout.fillWidth: true
                Layout.preferredWidth: content.width
                // Centre the wrapped rows: the Flow itself is as wide as its widest row.
                Layout.maximumWidth: Math.min(content.width, (120 + spacing) * view.screen.tiles.length - spacing)
                Layout.alignment: Qt.AlignHCenter
                spacing: 24
                Repeater {
                    model: view.screen.tiles
                    ProfileTile {
                        required property var modelData
                        required property int index
                        objectName: "profileTile" + index
                        name: modelData.name
                        profileColor: modelData.color
                        glyph: modelData.icon
                        isCurrent: modelData.isCurrent
                        hasPin: modelData.hasPin
                        onClicked: view.screen.selectProfile(index)
                    }
                }
            }
        }
    }
}

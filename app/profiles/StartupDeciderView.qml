pragma ComponentBehavior: Bound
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
            GridView {
                id: tiles
                objectName: "profileTiles"
                // As many 120 wide tiles with 24 between them as fit in a row;
                // the rows are centred as a block.
                readonly property int perRow: Math.max(1, Math.min(count, Math.floor((content.width + 24) / cellWidth)))
                Layout.preferredWidth: perRow * cellWidth
                Layout.preferredHeight: Math.max(0, Math.ceil(count / perRow) * cellHeight - 24)
                // The last column's gap sits on the right: balance it on the left.
                Layout.leftMargin: 24
                Layout.alignment: Qt.AlignHCenter
                cellWidth: 144
                cellHeight: 174
                interactive: false
                ListKeys.enabled: true
                model: view.screen.tiles
                delegate: ProfileTile {
                    required property int index
                    objectName: "profileTile" + index
                    onClicked: view.screen.selectProfile(index)
                }
            }
        }
    }
}

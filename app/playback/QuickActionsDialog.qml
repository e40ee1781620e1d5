import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The television's quick actions: the sleep timer and the favourite, one
// above the other; the first has the focus.
AppDialog {
    id: dialog

    required property QuickActionsState state
    dialogState: state

    width: 380
    background: Rectangle {
        color: "#0B1120"
        radius: 16
    }
    onOpened: sleepEntry.forceActiveFocus()

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        ItemDelegate {
            id: sleepEntry
            objectName: "quickSleep"
            Layout.fillWidth: true
            height: 56
            focusPolicy: Qt.StrongFocus
            onClicked: dialog.state.choose(QuickActionsState.Sleep)
            background: Rectangle {
                radius: 12
                color: sleepEntry.activeFocus ? Qt.rgba(0.51, 0.8, 1, 0.15) : Qt.rgba(1, 1, 1, 0.04)
                border.width: sleepEntry.activeFocus ? 2 : 0
                border.color: "#81D4FA"
            }
            contentItem: Row {
                spacing: 14
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "bedtime"
                    size: 24
                    color: dialog.state.sleepRunning ? "#81D4FA" : Theme.textMuted
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: dialog.state.sleepText
                    font.pixelSize: 16
                    color: Theme.text
                }
            }
        }
        ItemDelegate {
            id: favouriteEntry
            objectName: "quickFavorite"
            Layout.fillWidth: true
            height: 56
            focusPolicy: Qt.StrongFocus
            onClicked: dialog.state.choose(QuickActionsState.Favourite)
            background: Rectangle {
                radius: 12
                color: favouriteEntry.activeFocus ? Qt.rgba(0.94, 0.38, 0.57, 0.15) : Qt.rgba(1, 1, 1, 0.04)
                border.width: favouriteEntry.activeFocus ? 2 : 0
                border.color: "#F06292"
            }
            contentItem: Row {
                spacing: 14
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: dialog.state.favourite ? "favorite" : "favorite_border"
                    size: 24
                    color: dialog.state.favourite ? "#F06292" : Theme.textMuted
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: dialog.state.favourite ? "Favorilerden Çıkar" : "Favorilere Ekle"
                    font.pixelSize: 16
                    color: Theme.text
                }
            }
        }
    }
}

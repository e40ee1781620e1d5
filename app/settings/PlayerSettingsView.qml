pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The two playback switches. A row is one control: a tap or Enter flips it.
Rectangle {
    id: view

    required property PlayerSettingsScreen screen

    objectName: "playerSettingsView"
    color: Theme.background

    onActiveFocusChanged: if (activeFocus) focusLater.restart()
    Component.onCompleted: focusLater.restart()
    Timer {
        id: focusLater
        interval: 0
        onTriggered: hardwareRow.forceActiveFocus()
    }

    component SwitchRow: AbstractButton {
        id: row
        property string subtitle
        property bool switchedOn: false

        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        activeFocusOnTab: true
        padding: 16
        implicitHeight: rowContent.implicitHeight + 2 * padding

        background: Rectangle {
            radius: 14
            color: row.activeFocus ? "#2E3B52" : Theme.surface
            border.width: row.activeFocus ? 2 : 0
            border.color: Theme.amber
        }
        RowLayout {
            id: rowContent
            x: row.leftPadding
            y: row.topPadding
            width: row.availableWidth
            spacing: 16
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: row.text
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 15
                    font.bold: true
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    text: row.subtitle
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                }
            }
            // The switch itself: amber track and white knob when on.
            Rectangle {
                objectName: row.objectName + "Switch"
                implicitWidth: 48
                implicitHeight: 28
                radius: 14
                color: row.switchedOn ? Theme.amber : Theme.surfaceHigh
                Rectangle {
                    width: 22
                    height: 22
                    radius: 11
                    y: 3
                    x: row.switchedOn ? parent.width - width - 3 : 3
                    color: row.switchedOn ? "white" : Theme.textMuted
                    Behavior on x { NumberAnimation { duration: 120 } }
                }
            }
        }
    }

    AppBar {
        id: bar
        width: parent.width
        screen: view.screen
        backName: "playerSettingsBack"
        title: App.t("player_settings")
    }

    ColumnLayout {
        anchors.top: bar.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 40, 720)
        spacing: 12

        SwitchRow {
            id: hardwareRow
            objectName: "hardwareAccelRow"
            text: App.t("hardware_accel")
            subtitle: App.t("hardware_desc")
            switchedOn: view.screen.hardwareAccel
            onClicked: view.screen.hardwareAccel = !view.screen.hardwareAccel
        }
        SwitchRow {
            objectName: "autoPlayRow"
            text: App.t("auto_play")
            subtitle: App.t("auto_play_desc")
            switchedOn: view.screen.autoPlay
            onClicked: view.screen.autoPlay = !view.screen.autoPlay
        }
        SwitchRow {
            objectName: "guidePreviewRow"
            text: App.t("guide_grid_preview")
            subtitle: App.t("guide_grid_preview_desc")
            switchedOn: view.screen.guidePreview
            onClicked: view.screen.guidePreview = !view.screen.guidePreview
        }
        SwitchRow {
            objectName: "listNumbersRow"
            text: App.t("channel_numbers_list")
            subtitle: App.t("channel_numbers_desc")
            switchedOn: view.screen.listNumbers
            onClicked: view.screen.listNumbers = !view.screen.listNumbers
        }
    }
}

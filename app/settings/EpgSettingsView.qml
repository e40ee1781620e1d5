pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The guide settings: the guide's state, the user's guide addresses with
// their note, the time offset, save and reload.
Rectangle {
    id: view

    required property EpgSettingsScreen screen

    objectName: "epgSettingsView"
    color: Theme.background

    onActiveFocusChanged: if (activeFocus) focusLater.restart()
    Component.onCompleted: focusLater.restart()
    Timer {
        id: focusLater
        interval: 0
        onTriggered: urlField.forceActiveFocus()
    }

    // A button of the page: an icon before the text, filled or outlined in amber.
    component PageButton: Button {
        id: button
        property string iconName
        property bool outlined: false
        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        activeFocusOnTab: true
        padding: 14
        font.pixelSize: 15
        font.bold: true
        background: Rectangle {
            radius: 12
            color: button.outlined ? (button.activeFocus ? Theme.focusFill : "transparent")
                                   : Qt.darker(Theme.amber, button.down ? 1.2 : 1.0)
            border.width: button.activeFocus ? 2.5 : (button.outlined ? 1.5 : 0)
            border.color: button.outlined ? Theme.amber : "white"
        }
        contentItem: Row {
            spacing: 8
            Icon {
                name: button.iconName
                size: 20
                color: button.outlined ? Theme.amber : "black"
            }
            Text {
                text: button.text
                textFormat: Text.PlainText
                font: button.font
                color: button.outlined ? Theme.amber : "black"
                verticalAlignment: Text.AlignVCenter
                height: 20
            }
        }
    }

    AppBar {
        id: bar
        width: parent.width
        screen: view.screen
        backName: "epgSettingsBack"
        title: App.t("epg_settings")
    }

    Flickable {
        id: flick
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: content.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: content
            y: 12
            x: (flick.width - width) / 2
            width: Math.min(flick.width - 40, 720)
            spacing: 14

            // The guide's state: loading, loaded, failed or a plain note.
            Rectangle {
                id: statusCard
                objectName: "epgStatusCard"
                readonly property int status: view.screen.status
                readonly property color tint: status === EpgSettingsScreen.Loading ? Theme.amber
                                            : status === EpgSettingsScreen.Loaded ? Theme.success
                                            : status === EpgSettingsScreen.Failed ? Theme.error
                                            : Theme.textMuted
                Layout.fillWidth: true
                implicitHeight: statusRow.implicitHeight + 32
                radius: 14
                color: Qt.rgba(statusCard.tint.r, statusCard.tint.g, statusCard.tint.b, 0.1)
                border.width: 1
                border.color: Qt.rgba(statusCard.tint.r, statusCard.tint.g, statusCard.tint.b, 0.4)
                RowLayout {
                    id: statusRow
                    x: 16
                    y: 16
                    width: statusCard.width - 32
                    spacing: 12
                    BusyIndicator {
                        visible: statusCard.status === EpgSettingsScreen.Loading
                        running: visible
                        implicitWidth: 24
                        implicitHeight: 24
                        palette.dark: Theme.amber
                    }
                    Icon {
                        visible: statusCard.status !== EpgSettingsScreen.Loading
                        name: statusCard.status === EpgSettingsScreen.Loaded ? "check_circle"
                            : statusCard.status === EpgSettingsScreen.Failed ? "error" : "info"
                        color: statusCard.tint
                    }
                    Label {
                        objectName: "epgStatusText"
                        Layout.fillWidth: true
                        text: view.screen.statusLine
                        textFormat: Text.PlainText
                        color: statusCard.tint
                        font.pixelSize: 15
                        wrapMode: Text.WordWrap
                    }
                }
            }

            Label {
                Layout.topMargin: 6
                text: App.t("epg_url_label")
                color: Theme.text
                font.pixelSize: 15
                font.bold: true
            }
            EditorField {
                id: urlField
                objectName: "epgUrlField"
                label: App.t("epg_url_hint")
                iconName: "link"
                endIconName: "close"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                text: view.screen.urlText
                onTextEdited: view.screen.urlText = text
                onEndClicked: view.screen.clearUrl()
                onAccepted: view.screen.save()
            }
            Label {
                Layout.fillWidth: true
                text: App.t("epg_note")
                color: Theme.textMuted
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            // The profile's time offset: half-hour steps, stored by save.
            Label {
                Layout.topMargin: 6
                text: App.t("epg_offset_label")
                color: Theme.text
                font.pixelSize: 15
                font.bold: true
            }
            RowLayout {
                objectName: "epgOffset"
                Layout.fillWidth: true
                spacing: 12
                TabChip {
                    objectName: "epgOffsetDown"
                    activeFocusOnTab: true
                    label: "−"
                    onClicked: view.screen.stepOffset(-1)
                }
                Label {
                    objectName: "epgOffsetText"
                    Layout.minimumWidth: 110
                    horizontalAlignment: Text.AlignHCenter
                    text: view.screen.offsetText
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 16
                    font.bold: true
                }
                TabChip {
                    objectName: "epgOffsetUp"
                    activeFocusOnTab: true
                    label: "+"
                    onClicked: view.screen.stepOffset(1)
                }
            }
            PageButton {
                objectName: "epgSave"
                Layout.topMargin: 6
                text: App.t("save")
                iconName: "save"
                onClicked: view.screen.save()
            }
            PageButton {
                objectName: "epgReload"
                text: App.t("reload_epg")
                iconName: "refresh"
                outlined: true
                onClicked: view.screen.reload()
            }

            // How often the catalogue and the guide are loaded again while the program runs.
            Label {
                Layout.topMargin: 6
                text: App.t("refresh_schedule")
                color: Theme.text
                font.pixelSize: 15
                font.bold: true
            }
            RowLayout {
                objectName: "refreshSchedule"
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: [0, 6, 12, 24]
                    delegate: TabChip {
                        required property int modelData
                        objectName: "refreshEvery" + modelData
                        activeFocusOnTab: true
                        label: modelData === 0 ? App.t("refresh_off") : App.t("refresh_every_hours").arg(modelData)
                        selected: view.screen.refreshHours === modelData
                        onClicked: view.screen.refreshHours = modelData
                    }
                }
            }
        }
    }
}

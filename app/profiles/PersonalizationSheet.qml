import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The profile's icon, colour and PIN. Changes stay in the card until saved.
AppDialog {
    id: dialog

    required property PersonalizationState state
    dialogState: state

    width: Math.min(420, parent ? parent.width - 32 : 420)
    onOpened: Qt.callLater(() => icons.itemAt(dialog.state.iconIndex).forceActiveFocus())

    contentItem: ColumnLayout {
        spacing: 14

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 40
            height: 4
            radius: 2
            color: Qt.rgba(1, 1, 1, 0.25)
        }
        Label {
            text: App.t("personalize_profile")
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
        }
        Label {
            text: App.t("profile_icon")
            color: Theme.textMuted
            font.pixelSize: 14
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                id: icons
                model: dialog.state.icons
                AbstractButton {
                    id: iconTile
                    required property int index
                    required property string modelData
                    readonly property bool selected: index === dialog.state.iconIndex
                    objectName: "iconTile" + index
                    width: 44
                    height: 44
                    focusPolicy: Qt.StrongFocus
                    onClicked: dialog.state.selectIcon(index)
                    background: Rectangle {
                        radius: 10
                        color: iconTile.selected ? Qt.rgba(dialog.state.color.r, dialog.state.color.g,
                                                           dialog.state.color.b, 51 / 255)
                                                 : Qt.rgba(1, 1, 1, 0.05)
                        border.width: iconTile.activeFocus ? 2.5 : (iconTile.selected ? 2 : 0)
                        border.color: iconTile.activeFocus ? Theme.amber : dialog.state.color
                    }
                    contentItem: Text {
                        text: iconTile.modelData
                        font.family: Theme.iconFont
                        font.pixelSize: 24
                        color: iconTile.selected ? dialog.state.color : Theme.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
        Label {
            text: App.t("profile_color")
            color: Theme.textMuted
            font.pixelSize: 14
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: dialog.state.colors
                AbstractButton {
                    id: swatch
                    required property int index
                    required property color modelData
                    readonly property bool selected: index === dialog.state.colorIndex
                    objectName: "colorSwatch" + index
                    width: 36
                    height: 36
                    focusPolicy: Qt.StrongFocus
                    onClicked: dialog.state.selectColor(index)
                    background: Rectangle {
                        radius: width / 2
                        color: swatch.modelData
                        border.width: swatch.selected || swatch.activeFocus ? 3 : 0
                        border.color: swatch.activeFocus ? Theme.amber : "white"
                    }
                    contentItem: Icon {
                        visible: swatch.selected
                        name: "check"
                        size: 20
                        color: "white"
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Icon {
                name: dialog.state.hasPin ? "lock" : "lock_open"
                color: dialog.state.hasPin ? dialog.state.color : Theme.textMuted
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label { text: App.t("profile_pin"); color: Theme.text; font.pixelSize: 15 }
                Label {
                    objectName: "pinStatus"
                    text: dialog.state.hasPin ? App.t("pin_active") : App.t("pin_none")
                    color: Theme.textMuted
                    font.pixelSize: 13
                }
            }
            AppButton {
                objectName: "pinRemove"
                visible: dialog.state.hasPin
                flat: true
                padding: 6
                text: App.t("pin_remove")
                contentItem: Text {
                    text: parent.text
                    color: Theme.error
                    font.pixelSize: 14
                    font.bold: true
                }
                onClicked: dialog.state.removePin()
            }
            AppButton {
                objectName: "pinChange"
                flat: true
                padding: 6
                text: dialog.state.hasPin ? App.t("pin_change") : App.t("pin_set")
                onClicked: dialog.state.changePin()
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            AppButton {
                objectName: "personalizeCancel"
                flat: true
                text: App.t("cancel")
                onClicked: dialog.state.cancel()
            }
            AppButton {
                objectName: "personalizeSave"
                text: App.t("save_short")
                onClicked: dialog.state.save()
            }
        }
    }
}

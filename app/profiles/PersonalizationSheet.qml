pragma ComponentBehavior: Bound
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
    // The chosen icon holds the focus first.
    onOpened: {
        icons.currentIndex = dialog.state.iconIndex
        if (icons.currentItem)
            icons.currentItem.forceActiveFocus()
    }

    ColumnLayout {
        anchors.fill: parent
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
        // A grid's cells hold the gap after each tile, so the grid reaches one
        // gap past the card's edge and wraps where a row of tiles would.
        Item {
            Layout.fillWidth: true
            implicitHeight: icons.height
            GridView {
                id: icons
                objectName: "iconGrid"
                width: parent.width + 10
                height: Math.ceil(count / Math.max(1, Math.floor(width / cellWidth))) * cellHeight - 10
                cellWidth: 54
                cellHeight: 54
                interactive: false
                ListKeys.enabled: true
                model: dialog.state.icons
                delegate: AbstractButton {
                    id: iconTile
                    required property int index
                    required property string glyph
                    required property bool selected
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
                        text: iconTile.glyph
                        textFormat: Text.PlainText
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
        Item {
            Layout.fillWidth: true
            implicitHeight: colors.height
            GridView {
                id: colors
                objectName: "colorGrid"
                width: parent.width + 10
                height: Math.ceil(count / Math.max(1, Math.floor(width / cellWidth))) * cellHeight - 10
                cellWidth: 46
                cellHeight: 46
                interactive: false
                ListKeys.enabled: true
                model: dialog.state.colors
                delegate: AbstractButton {
                    id: swatch
                    required property int index
                    required property color color
                    required property bool selected
                    objectName: "colorSwatch" + index
                    width: 36
                    height: 36
                    focusPolicy: Qt.StrongFocus
                    onClicked: dialog.state.selectColor(index)
                    background: Rectangle {
                        radius: width / 2
                        color: swatch.color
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
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: 13
                }
            }
            AppButton {
                id: removeButton
                objectName: "pinRemove"
                visible: dialog.state.hasPin
                flat: true
                padding: 6
                text: App.t("pin_remove")
                contentItem: Text {
                    text: removeButton.text
                    textFormat: Text.PlainText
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

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The account screen's edit dialog: name, address and the personalisation
// button. Save is off while a text is blank.
AppDialog {
    id: dialog

    required property ProfileEditState state
    dialogState: state

    width: Math.min(460, parent ? parent.width - 32 : 460)
    onOpened: nameField.forceActiveFocus()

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
            text: App.t("edit")
            color: Theme.text
            font.pixelSize: 20
            font.bold: true
        }
        EditorField {
            id: nameField
            objectName: "editName"
            label: App.t("profile_name_hint")
            iconName: "person"
            text: dialog.state.nameText
            onTextEdited: dialog.state.nameText = text
        }
        EditorField {
            objectName: "editUrl"
            label: "URL"
            iconName: "link"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            text: dialog.state.urlText
            onTextEdited: dialog.state.urlText = text
        }
        // The profile's look and PIN, as in the profile editor.
        AbstractButton {
            id: lookButton
            objectName: "editPersonalize"
            Layout.fillWidth: true
            implicitHeight: 60
            focusPolicy: Qt.StrongFocus
            activeFocusOnTab: true
            onClicked: dialog.state.personalize()
            readonly property color tint: dialog.state.profileColor
            background: Rectangle {
                radius: 12
                color: Qt.rgba(lookButton.tint.r, lookButton.tint.g, lookButton.tint.b, 0.14)
                border.width: lookButton.activeFocus ? 2.5 : 1.5
                border.color: lookButton.activeFocus ? Theme.amber : lookButton.tint
            }
            contentItem: RowLayout {
                spacing: 12
                Text {
                    Layout.leftMargin: 8
                    text: dialog.state.profileGlyph
                    textFormat: Text.PlainText
                    font.family: Theme.iconFont
                    font.pixelSize: 28
                    color: lookButton.tint
                }
                Label {
                    Layout.fillWidth: true
                    text: App.t("personalize_profile")
                    color: Theme.text
                    font.pixelSize: 16
                }
                Icon {
                    visible: dialog.state.hasPin
                    name: "lock"
                    size: 20
                    color: lookButton.tint
                }
                Icon {
                    Layout.rightMargin: 8
                    name: "chevron_right"
                    color: Theme.textMuted
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            AppButton {
                objectName: "editCancel"
                flat: true
                activeFocusOnTab: true
                text: App.t("cancel")
                onClicked: dialog.state.cancel()
            }
            AppButton {
                objectName: "editSave"
                activeFocusOnTab: true
                enabled: dialog.state.canSave
                opacity: enabled ? 1 : 0.4
                text: App.t("save")
                onClicked: dialog.state.save()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The profile editor: M3U or Xtream Codes tab, the fields, the profile's look
// and PIN, save, and the QR and single-stream side roads.
Item {
    id: view

    required property WelcomeScreen screen
    readonly property bool tv: App.isTvMode

    function fieldItem(field) {
        switch (field) {
        case WelcomeScreen.NameField: return view.tv ? tvName : nameField
        case WelcomeScreen.LinkField: return view.tv ? tvLink : linkField
        case WelcomeScreen.ServerField: return view.tv ? tvServer : serverField
        case WelcomeScreen.UserField: return view.tv ? tvUser : userField
        case WelcomeScreen.PasswordField: return view.tv ? tvPassword : passwordField
        default: return saveButton
        }
    }
    function focusField(field) {
        const item = fieldItem(field)
        if (item)
            item.forceActiveFocus()
    }
    function moveOn(field) {
        focusField(view.screen.nextField(field))
    }

    Connections {
        target: view.screen
        function onFocusRequested(field) { view.focusField(field) }
    }
    // On a television the name field holds the focus once the page is up.
    Component.onCompleted: if (view.tv) tvFocus.start()
    Timer {
        id: tvFocus
        interval: 0
        onTriggered: tvName.forceActiveFocus()
    }

    // App bar when editing; the logo in the corner for a new profile.
    RowLayout {
        id: topBar
        x: 16
        y: 12
        width: parent.width - 32
        height: 56
        spacing: 12
        TvBackButton {
            objectName: "editorBack"
            screen: view.screen
            visible: view.screen.editing
        }
        Label {
            visible: view.screen.editing
            text: App.t("edit_profile")
            color: Theme.text
            font.pixelSize: 22
            font.bold: true
        }
        Rectangle {
            visible: !view.screen.editing
            width: 40
            height: 40
            radius: 10
            color: Theme.amber
            Icon { anchors.centerIn: parent; name: "tv"; size: 26; color: "black" }
        }
        Label {
            visible: !view.screen.editing
            text: "KORVALA IPTV"
            color: Theme.amber
            font.pixelSize: 20
            font.bold: true
            font.letterSpacing: 2
        }
        Item { Layout.fillWidth: true }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: topBar.height + 16
        contentWidth: width
        contentHeight: form.implicitHeight + 64
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            width: Math.min(600, flick.width - 48)
            x: (flick.width - width) / 2
            y: Math.max(16, (flick.height - implicitHeight) / 2 - 32)
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                TabChip {
                    objectName: "m3uTab"
                    label: App.t("m3u_tab")
                    selected: !view.screen.xtreamMode
                    onClicked: view.screen.xtreamMode = false
                }
                TabChip {
                    objectName: "xtreamTab"
                    label: App.t("xtream_tab")
                    selected: view.screen.xtreamMode
                    onClicked: view.screen.xtreamMode = true
                }
            }

            AppButton {
                objectName: "qrButton"
                Layout.fillWidth: true
                flat: true
                text: App.t("qr_quick_setup")
                icon.source: ""
                onClicked: view.screen.openQrSetup()
                background: Rectangle {
                    radius: 12
                    color: parent.activeFocus ? Theme.focusFill : "transparent"
                    border.width: parent.activeFocus ? 2 : 1
                    border.color: parent.activeFocus ? Theme.amber : Qt.rgba(1, 1, 1, 0.3)
                }
                Icon {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "qr_code"
                    size: 22
                    color: Theme.amber
                }
            }

            // Desktop fields.
            ColumnLayout {
                visible: !view.tv
                Layout.fillWidth: true
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    EditorField {
                        id: nameField
                        objectName: "nameField"
                        iconName: "person"
                        label: App.t("profile_name_hint")
                        text: view.screen.nameText
                        onTextEdited: view.screen.nameText = text
                        onAccepted: view.moveOn(WelcomeScreen.NameField)
                    }
                    EditorField {
                        id: serverField
                        objectName: "serverField"
                        visible: view.screen.xtreamMode
                        iconName: "dns"
                        label: App.t("xtream_server")
                        placeholderText: App.t("xtream_server_hint")
                        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                        text: view.screen.serverText
                        onTextEdited: view.screen.serverText = text
                        onAccepted: view.moveOn(WelcomeScreen.ServerField)
                    }
                }
                RowLayout {
                    visible: view.screen.xtreamMode
                    Layout.fillWidth: true
                    spacing: 12
                    EditorField {
                        id: userField
                        objectName: "userField"
                        iconName: "account_circle"
                        label: App.t("xtream_username")
                        text: view.screen.userText
                        onTextEdited: view.screen.userText = text
                        onAccepted: view.moveOn(WelcomeScreen.UserField)
                    }
                    EditorField {
                        id: passwordField
                        objectName: "passwordField"
                        iconName: "lock"
                        label: App.t("xtream_password")
                        echoMode: view.screen.passwordHidden ? TextInput.Password : TextInput.Normal
                        passwordCharacter: "•"
                        endIconName: view.screen.passwordHidden ? "visibility" : "visibility_off"
                        text: view.screen.passwordText
                        onTextEdited: view.screen.passwordText = text
                        onEndClicked: view.screen.passwordHidden = !view.screen.passwordHidden
                        onAccepted: {
                            focus = false
                            view.screen.saveAndContinue()
                        }
                    }
                }
                EditorField {
                    id: linkField
                    objectName: "linkField"
                    visible: !view.screen.xtreamMode
                    iconName: "link"
                    label: App.t("m3u_link")
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    endIconName: "folder_open"
                    endTooltip: App.t("pick_m3u_file")
                    text: view.screen.linkText
                    onTextEdited: view.screen.linkText = text
                    onEndClicked: view.screen.pickM3uFile()
                    onAccepted: {
                        focus = false
                        view.screen.saveAndContinue()
                    }
                }
            }

            // Television fields: each opens the full-screen text entry.
            ColumnLayout {
                visible: view.tv
                Layout.fillWidth: true
                spacing: 12
                TvField {
                    id: tvName
                    objectName: "tvNameField"
                    iconName: "person"
                    label: App.t("profile_name_hint")
                    value: view.screen.nameText
                    onClicked: view.screen.openTvInput(WelcomeScreen.NameField)
                }
                TvField {
                    id: tvServer
                    objectName: "tvServerField"
                    visible: view.screen.xtreamMode
                    iconName: "dns"
                    label: App.t("xtream_server")
                    value: view.screen.serverText
                    onClicked: view.screen.openTvInput(WelcomeScreen.ServerField)
                }
                TvField {
                    id: tvUser
                    objectName: "tvUserField"
                    visible: view.screen.xtreamMode
                    iconName: "account_circle"
                    label: App.t("xtream_username")
                    value: view.screen.userText
                    onClicked: view.screen.openTvInput(WelcomeScreen.UserField)
                }
                TvField {
                    id: tvPassword
                    objectName: "tvPasswordField"
                    visible: view.screen.xtreamMode
                    iconName: "lock"
                    label: App.t("xtream_password")
                    obscure: true
                    value: view.screen.passwordText
                    onClicked: view.screen.openTvInput(WelcomeScreen.PasswordField)
                }
                TvField {
                    id: tvLink
                    objectName: "tvLinkField"
                    visible: !view.screen.xtreamMode
                    iconName: "link"
                    label: App.t("m3u_link")
                    value: view.screen.linkText
                    onClicked: view.screen.openTvInput(WelcomeScreen.LinkField)
                }
            }

            // The profile's look and PIN.
            AbstractButton {
                id: lookButton
                objectName: "personalizeButton"
                Layout.fillWidth: true
                implicitHeight: 60
                focusPolicy: Qt.StrongFocus
                onClicked: view.screen.personalize()
                readonly property color tint: view.screen.profileColor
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
                        text: view.screen.profileGlyph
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
                        visible: view.screen.hasPin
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
                Layout.fillWidth: true
                spacing: 12
                AppButton {
                    id: saveButton
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    implicitHeight: 56
                    text: App.t("save_and_start")
                    font.pixelSize: 17
                    onClicked: view.screen.saveAndContinue()
                }
                CircleIconButton {
                    objectName: "singleStreamButton"
                    iconName: "play_arrow"
                    iconColor: Theme.amber
                    iconSize: 28
                    padding: 14
                    tooltip: App.t("play_single_stream")
                    onClicked: view.screen.showSingleStreamDialog()
                    background: Rectangle {
                        radius: 12
                        color: parent.activeFocus ? Theme.focusFill : "transparent"
                        border.width: parent.activeFocus ? 2.5 : 1
                        border.color: parent.activeFocus ? Theme.amber : Qt.rgba(1, 1, 1, 0.3)
                    }
                }
            }
        }
    }
}

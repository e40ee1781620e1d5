import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// A failed load: the message and three ways out.
Rectangle {
    id: errorView

    required property DashboardScreen screen

    objectName: "dashboardError"
    color: Theme.background

    // The first way out holds the focus.
    function focusFirst() { tryAgain.forceActiveFocus() }

    TvBackButton {
        objectName: "errorTvBack"
        screen: errorView.screen
        visible: App.isTvMode
        activeFocusOnTab: visible
        x: 16
        y: 16
    }
    CircleIconButton {
        objectName: "errorBack"
        visible: !App.isTvMode
        activeFocusOnTab: visible
        x: 16
        y: 16
        iconName: "arrow_back"
        onClicked: errorView.screen.goBack()
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 520)
        spacing: 16

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 104
            implicitHeight: 104
            radius: 52
            color: Qt.rgba(0.898, 0.224, 0.208, 0.12)
            Icon {
                anchors.centerIn: parent
                code: 0xe648 // wifi_off
                size: 60
                color: Theme.error
            }
        }
        Label {
            objectName: "errorMessage"
            text: errorView.screen.errorMessage
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 17
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            lineHeight: 1.2
            Layout.fillWidth: true
            Layout.bottomMargin: 12
        }
        AppButton {
            id: tryAgain
            objectName: "tryAgain"
            activeFocusOnTab: true
            text: App.t("try_again")
            Layout.preferredWidth: 280
            Layout.alignment: Qt.AlignHCenter
            onClicked: errorView.screen.tryAgain()
        }
        OutlinedButton {
            objectName: "editProfile"
            text: App.t("edit")
            iconCode: 0xe3c9 // edit
            accent: Theme.text
            Layout.preferredWidth: 280
            Layout.alignment: Qt.AlignHCenter
            onClicked: errorView.screen.editProfile()
        }
        OutlinedButton {
            objectName: "switchProfiles"
            text: App.t("switch_profiles")
            iconCode: 0xe8d4 // swap_horiz
            accent: Theme.amber
            Layout.preferredWidth: 280
            Layout.alignment: Qt.AlignHCenter
            onClicked: errorView.screen.switchProfiles()
        }
    }

    component OutlinedButton: Button {
        id: outlined
        property int iconCode
        property color accent
        activeFocusOnTab: true
        focusPolicy: Qt.StrongFocus
        padding: 12
        font.pixelSize: 15
        font.bold: true
        contentItem: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            Icon { code: outlined.iconCode; size: 20; color: outlined.activeFocus ? Theme.amber : outlined.accent }
            Text {
                text: outlined.text
                textFormat: Text.PlainText
                font: outlined.font
                color: outlined.activeFocus ? Theme.amber : outlined.accent
            }
            Item { Layout.fillWidth: true }
        }
        background: Rectangle {
            implicitHeight: 44
            radius: 10
            color: outlined.activeFocus ? Theme.focusFill : "transparent"
            border.width: outlined.activeFocus ? 2.5 : 1.5
            border.color: outlined.activeFocus ? Theme.amber : Qt.rgba(outlined.accent.r, outlined.accent.g, outlined.accent.b, 0.6)
            Behavior on color { ColorAnimation { duration: 150 } }
        }
    }
}

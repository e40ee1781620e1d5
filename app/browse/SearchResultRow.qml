import QtQuick
import Korvala

// One result of the global search: picture (or the type icon on a tint of the
// type colour), name, and type with category in the type colour. The
// properties are the roles of the result model.
//
// A plain item rather than a Controls button: a new answer makes a screenful
// of these at once, and each button would cost several times as much to make.
// Enter reaches clicked() through the window's key handling, as on a button.
Item {
    id: row

    required property string name
    required property string logo
    required property string type
    required property string category
    required property bool hidden
    required property color typeColor
    required property string typeIcon
    // The type as the user reads it (the view puts it in their language).
    property string typeText: type

    signal clicked()

    activeFocusOnTab: true
    implicitHeight: 64

    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: {
            row.forceActiveFocus(Qt.MouseFocusReason)
            row.clicked()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: row.activeFocus ? Theme.focusFill : (hover.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent")
        border.width: row.activeFocus ? 2 : 0
        border.color: Theme.amber
    }

    Rectangle {
        id: picture
        x: 10
        width: 44
        height: 44
        anchors.verticalCenter: parent.verticalCenter
        radius: 8
        clip: true
        color: Qt.rgba(row.typeColor.r, row.typeColor.g, row.typeColor.b, 0.15)
        Icon {
            anchors.centerIn: parent
            name: row.typeIcon
            size: 24
            color: row.typeColor
            visible: logoImage.status !== Image.Ready
        }
        Image {
            id: logoImage
            objectName: "resultLogo"
            anchors.fill: parent
            source: row.logo
            sourceSize.width: 88
            sourceSize.height: 88
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
    }
    Text {
        id: title
        anchors.left: picture.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.verticalCenter
        anchors.bottomMargin: 1
        text: row.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 15
        font.bold: true
        color: Theme.text
    }
    Text {
        anchors.left: title.left
        anchors.right: title.right
        anchors.top: parent.verticalCenter
        anchors.topMargin: 2
        text: row.typeText + " • " + row.category + (row.hidden ? " • " + App.t("org_hidden") : "")
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 12
        color: row.typeColor
    }
}

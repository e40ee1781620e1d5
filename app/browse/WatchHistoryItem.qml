import QtQuick
import QtQuick.Controls
import Korvala

// One recently watched film or episode: its logo (or a play sign in the
// type's colour) and its name on at most two lines. The properties are the
// roles of the dashboard's history model.
AbstractButton {
    id: item

    required property string name
    required property string logo
    required property string type
    required property real progress
    required property bool watched

    readonly property color typeColor: type === "Live" ? "#448AFF" : type === "Movie" ? "#FF4081" : "#FFAB40"

    implicitWidth: 82
    implicitHeight: 90
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    padding: 6

    background: Rectangle {
        radius: 12
        color: item.activeFocus ? Qt.rgba(1.0, 0.757, 0.027, 0.12) : "#1E293B"
        border.width: item.activeFocus ? 2.5 : 1
        border.color: item.activeFocus ? Theme.amber : Qt.rgba(1, 1, 1, 0.06)
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    WatchMarks {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.bottomMargin: 3
        progress: item.progress
        watched: item.watched
    }

    // A plain child rather than the contentItem: the parts refer to each
    // other by id, which a contentItem (built late) must not hold.
    Item {
        x: item.leftPadding
        y: item.topPadding
        width: item.availableWidth
        height: item.availableHeight
        Image {
            id: logoImage
            objectName: "historyLogo"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 2
            width: 36
            height: 36
            source: item.logo
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            sourceSize.width: 72
            sourceSize.height: 72
            visible: status === Image.Ready
        }
        Icon {
            objectName: "historyPlayIcon"
            anchors.centerIn: logoImage
            code: 0xe038 // play_circle_filled
            size: 36
            color: item.typeColor
            visible: logoImage.status !== Image.Ready
        }
        Label {
            objectName: "historyName"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 30
            text: item.name
            textFormat: Text.PlainText
            color: item.activeFocus ? Theme.amber : Theme.text
            font.pixelSize: 11
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignTop
            lineHeight: 0.95
        }
    }
}

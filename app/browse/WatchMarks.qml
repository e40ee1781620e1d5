import QtQuick
import Korvala

// How far a film or episode was watched, over its picture or row: a bar
// along the bottom once started, a check mark once watched.
Item {
    id: marks

    property real progress: 0
    property bool watched: false
    // Where the check mark sits: the top right corner, or centred on the
    // right edge (rows), this far in.
    property bool checkCentred: false
    property real checkInset: 6

    Rectangle {
        objectName: "progressMark"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 4
        radius: 2
        color: Qt.rgba(1, 1, 1, 0.25)
        visible: marks.progress > 0 && !marks.watched
        Rectangle {
            width: parent.width * Math.min(1, marks.progress)
            height: parent.height
            radius: 2
            color: Theme.amber
        }
    }
    Rectangle {
        objectName: "watchedMark"
        y: marks.checkCentred ? (parent.height - height) / 2 : marks.checkInset
        anchors.right: parent.right
        anchors.rightMargin: marks.checkInset
        width: 24
        height: 24
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.6)
        visible: marks.watched
        Icon {
            anchors.centerIn: parent
            name: "check_circle"
            size: 22
            color: "#66BB6A"
        }
    }
}

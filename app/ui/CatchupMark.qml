import QtQuick
import Korvala

// The mark of a channel that keeps an archive of past programmes.
Rectangle {
    id: mark
    property int size: 18
    objectName: "catchupMark"
    width: size + 6
    height: size + 2
    radius: 4
    color: Qt.rgba(0.94, 0.33, 0.31, 0.18)
    border.width: 1
    border.color: Theme.error
    Icon {
        anchors.centerIn: parent
        name: "history"
        size: mark.size - 2
        color: Theme.error
    }
}

import QtQuick
import Korvala

// The program's mark: a rounded amber square holding a television.
Rectangle {
    id: logo

    property real size: 64

    implicitWidth: size
    implicitHeight: size
    radius: size * 0.24
    gradient: Gradient {
        GradientStop { position: 0.0; color: "#FFD54F" }
        GradientStop { position: 1.0; color: "#FFA000" }
    }

    Icon {
        anchors.centerIn: parent
        code: 0xe333 // tv
        size: logo.size * 0.62
        color: "#0F172A"
    }
}

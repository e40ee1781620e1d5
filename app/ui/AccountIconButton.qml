import QtQuick
import Korvala

// The small edit and delete buttons of a profile card.
CircleIconButton {
    iconSize: 20
    focusFill: Qt.rgba(1, 1, 1, 0.1)
    focusRing: 2
}

import QtQuick
import Korvala

// An app-bar action: icon 28, amber ring and fill while focused, tooltip on hover.
CircleIconButton {
    iconSize: 28
}

import QtQuick
import Korvala

// The app bar's back button: the screen's own back rule, like Escape.
CircleIconButton {
    id: button
    required property Screen screen
    iconName: "arrow_back"
    iconSize: 24
    iconColor: "white"
    onClicked: button.screen.goBack()
}

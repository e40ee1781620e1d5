import QtQuick
import Korvala

// The app bar's back button in television mode. Does nothing on the first screen.
CircleIconButton {
    iconName: "arrow_back"
    iconSize: 24
    iconColor: "white"
    onClicked: App.navigator.pop()
}

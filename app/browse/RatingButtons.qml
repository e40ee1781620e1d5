import QtQuick
import Korvala

// Like and dislike for the browser's opened title: filled in its colour when
// set, outlined and grey otherwise. Nothing while there is no title.
Row {
    id: buttons

    required property MainContentScreen screen

    visible: screen.showRatings
    spacing: 4

    CircleIconButton {
        objectName: "likeButton"
        activeFocusOnTab: true
        iconCode: buttons.screen.openedRating === "like" ? 0xe8dc : 0xe9f3 // thumb_up / thumb_up_off_alt
        iconColor: buttons.screen.openedRating === "like" ? Theme.amber : Theme.textMuted
        iconSize: 20
        tooltip: App.t("like")
        onClicked: buttons.screen.toggleRating("like")
    }
    CircleIconButton {
        objectName: "dislikeButton"
        activeFocusOnTab: true
        iconCode: buttons.screen.openedRating === "dislike" ? 0xe8db : 0xe9f2 // thumb_down / thumb_down_off_alt
        iconColor: buttons.screen.openedRating === "dislike" ? Theme.error : Theme.textMuted
        iconSize: 20
        tooltip: App.t("dislike")
        onClicked: buttons.screen.toggleRating("dislike")
    }
}

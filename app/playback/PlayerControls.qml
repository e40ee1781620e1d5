import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The desktop control bar under a picture: play and pause, the position with
// a seek bar (films and episodes), the volume.
Rectangle {
    id: bar

    property Player player: null
    property string title: ""
    property bool seekable: true
    property bool compact: false

    implicitHeight: compact ? 40 : 64
    gradient: Gradient {
        GradientStop { position: 0.0; color: "transparent" }
        GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8
        CircleIconButton {
            objectName: "playPauseButton"
            focusPolicy: Qt.NoFocus
            iconCode: bar.player && bar.player.paused ? 0xe037 : 0xe034 // play_arrow / pause
            iconSize: bar.compact ? 20 : 26
            onClicked: if (bar.player) bar.player.togglePause()
        }
        Text {
            visible: bar.seekable
            textFormat: Text.PlainText
            text: bar.player ? PlayTime.clock(bar.player.position) : ""
            color: "white"
            font.pixelSize: 12
        }
        Slider {
            id: seekBar
            objectName: "seekBar"
            Layout.fillWidth: true
            visible: bar.seekable
            focusPolicy: Qt.NoFocus
            from: 0
            to: bar.player ? Math.max(bar.player.duration, 0.001) : 1
            value: bar.player && !pressed ? (visible ? PlayTime.onBar(bar.player.position, to, availableWidth) : 0) : value
            onMoved: if (bar.player) bar.player.seekTo(value)
        }
        Item {
            Layout.fillWidth: true
            visible: !bar.seekable
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: bar.title
                color: "white"
                font.pixelSize: 13
            }
        }
        Text {
            visible: bar.seekable
            textFormat: Text.PlainText
            text: bar.player ? PlayTime.clock(bar.player.duration) : ""
            color: "white"
            font.pixelSize: 12
        }
        Icon {
            code: 0xe050
            size: 18
            color: "white"
            visible: !bar.compact
        }
        Slider {
            objectName: "volumeBar"
            Layout.preferredWidth: bar.compact ? 60 : 100
            focusPolicy: Qt.NoFocus
            from: 0
            to: 100
            value: bar.player ? bar.player.volume : 100
            onMoved: if (bar.player) bar.player.setVolume(Math.round(value))
        }
    }
}

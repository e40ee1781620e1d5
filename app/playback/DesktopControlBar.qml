pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Korvala

// The desktop control bar of the full-screen player: play/pause, 30-second
// seeks and the speed button for films and episodes, the volume (the same
// volume as the keys), position and duration, subtitles, full screen.
Rectangle {
    id: bar

    required property FullscreenPlayerScreen screen
    readonly property Player player: screen.player
    // A programme of the archive is as long as the guide says, whatever the
    // stream reports.
    readonly property real length: screen.catchupLength > 0 ? screen.catchupLength
                                                            : (player ? player.duration : 0)

    implicitHeight: 80
    gradient: Gradient {
        GradientStop { position: 0.0; color: "transparent" }
        GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
    }

    Slider {
        id: seekBar
        objectName: "barSeek"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        y: 4
        visible: bar.screen.isOnDemand
        focusPolicy: Qt.NoFocus
        from: 0
        to: Math.max(bar.length, 0.001)
        value: bar.player && !pressed ? (visible ? PlayTime.onBar(bar.player.position, to, availableWidth) : 0) : value
        onMoved: if (bar.player) bar.player.seekTo(value)
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 8
        spacing: 6
        CircleIconButton {
            objectName: "barPlayPause"
            focusPolicy: Qt.NoFocus
            iconName: bar.player && bar.player.paused ? "play_arrow" : "pause"
            onClicked: bar.screen._togglePlayPause()
        }
        CircleIconButton {
            objectName: "barBack30"
            visible: bar.screen.isOnDemand
            focusPolicy: Qt.NoFocus
            iconName: "replay_30"
            tooltip: "30s geri"
            onClicked: bar.screen.seekBy(-30)
        }
        CircleIconButton {
            objectName: "barForward30"
            visible: bar.screen.isOnDemand
            focusPolicy: Qt.NoFocus
            iconName: "forward_30"
            tooltip: "30s ileri"
            onClicked: bar.screen.seekBy(30)
        }
        CircleIconButton {
            objectName: "barMute"
            focusPolicy: Qt.NoFocus
            iconSize: 20
            iconName: bar.screen.muted || bar.screen.volume === 0 ? "volume_off"
                    : bar.screen.volume < 0.5 ? "volume_down" : "volume_up"
            onClicked: bar.screen.toggleMute()
        }
        Slider {
            objectName: "barVolume"
            Layout.preferredWidth: 100
            focusPolicy: Qt.NoFocus
            from: 0
            to: 1
            value: bar.screen.volume
            onMoved: bar.screen.setVolumeLevel(value)
        }
        Text {
            objectName: "barTime"
            textFormat: Text.PlainText
            text: bar.player ? (bar.screen.isOnDemand ? PlayTime.clock(bar.player.position) + " / " + PlayTime.clock(bar.length)
                                                      : PlayTime.clock(bar.player.position)) : ""
            color: "white"
            font.pixelSize: 13
        }
        Item { Layout.fillWidth: true }
        AbstractButton {
            objectName: "barSpeed"
            visible: bar.screen.isOnDemand
            focusPolicy: Qt.NoFocus
            padding: 8
            onClicked: bar.screen._cycleForwardSpeed()
            contentItem: Text {
                textFormat: Text.PlainText
                text: bar.screen.specialFactor !== 1 ? Math.round(bar.screen.specialFactor) + "x" : "1x"
                color: bar.screen.specialFactor !== 1 ? Theme.amber : Theme.textMuted
                font.pixelSize: 15
                font.bold: true
            }
        }
        CircleIconButton {
            objectName: "barSubtitle"
            visible: !bar.screen.isLive
            focusPolicy: Qt.NoFocus
            iconName: bar.screen.hasSubtitle ? "subtitles" : "closed_caption"
            iconColor: bar.screen.hasSubtitle ? Theme.amber : "white"
            tooltip: "Altyazı"
            onClicked: bar.screen._showSubtitleMenu()
        }
        CircleIconButton {
            objectName: "barFullScreen"
            focusPolicy: Qt.NoFocus
            iconName: bar.Window.window && bar.Window.window.visibility === Window.FullScreen ? "fullscreen_exit" : "fullscreen"
            onClicked: {
                const w = bar.Window.window
                if (w)
                    w.visibility = w.visibility === Window.FullScreen ? Window.Windowed : Window.FullScreen
            }
        }
    }
}

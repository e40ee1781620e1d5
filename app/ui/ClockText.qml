import QtQuick
import Korvala

// The local time as HH:mm, redrawn every second while shown.
Text {
    id: clock

    // A time source for tests; by default the local clock.
    property var now: function () { return new Date() }

    function _fmt(time) {
        const pad = (n) => (n < 10 ? "0" : "") + n
        return pad(time.getHours()) + ":" + pad(time.getMinutes())
    }

    text: _fmt(now())
    color: "white"
    font.pixelSize: 14
    font.bold: true
    font.letterSpacing: 1

    Timer {
        interval: 1000
        repeat: true
        running: clock.visible
        onTriggered: clock.text = clock._fmt(clock.now())
    }
}

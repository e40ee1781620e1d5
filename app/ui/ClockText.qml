import QtQuick

// The local time as HH:mm, redrawn every second while shown.
Text {
    id: clock

    function _fmt(time) {
        const pad = (n) => (n < 10 ? "0" : "") + n
        return pad(time.getHours()) + ":" + pad(time.getMinutes())
    }

    text: _fmt(new Date())
    textFormat: Text.PlainText
    color: "white"
    font.pixelSize: 14
    font.bold: true
    font.letterSpacing: 1

    Timer {
        interval: 1000
        repeat: true
        running: clock.visible
        onTriggered: clock.text = clock._fmt(new Date())
    }
}

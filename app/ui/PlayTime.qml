pragma Singleton
import QtQuick

// How the players show a time and a position.
QtObject {
    // 0:05, 12:34, 1:02:03.
    function clock(seconds: real): string {
        const s = Math.max(0, Math.floor(seconds))
        const h = Math.floor(s / 3600)
        const m = Math.floor((s % 3600) / 60)
        const sec = s % 60
        const two = (n) => (n < 10 ? "0" : "") + n
        return (h > 0 ? h + ":" + two(m) : m) + ":" + two(sec)
    }

    // The position as a seek bar of this many pixels can show it: it changes
    // only when the handle moves a pixel, so the 25 position updates a second
    // of a playing picture do not each start a frame of the window.
    function onBar(position: real, duration: real, pixels: real): real {
        if (pixels < 1 || duration <= 0)
            return position
        const step = duration / pixels
        return Math.round(position / step) * step
    }
}

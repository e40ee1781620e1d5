import QtQuick

// One glyph of the Material Icons font, by name or by code point.
Text {
    property string name: ""
    property int code: name.length > 0 ? (Theme.icons[name] || 0) : 0
    property real size: 24

    text: code > 0 ? String.fromCodePoint(code) : ""
    textFormat: Text.PlainText
    font.family: Theme.iconFont
    font.pixelSize: size
    color: Theme.text
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
}

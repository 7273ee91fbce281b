import QtQuick
import Ombrel

// A Font Awesome glyph by code point (regular set unless `solid`).
Text {
    property int codePoint
    property bool solid: false
    property real size: 20

    width: size
    height: size
    text: String.fromCodePoint(codePoint)
    color: Theme.onSurface
    font.family: Theme.fontAwesome
    font.pixelSize: Math.round(size)
    font.weight: solid ? Font.Black : Font.Normal
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}

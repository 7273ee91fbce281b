import QtQuick
import Ombrel

// The Xray tab's icon, drawn rather than taken from a font; its colour follows the icon
// colour it is given (black when none).
XrayGlyphPainter {
    property real size: 24
    width: size
    height: size
}

import QtQuick
import Ombrel

// A Material icon by ligature name ("star", "forum"). Without the icon fonts it shows
// nothing rather than the name.
Text {
    property string name
    property bool outlined: false
    property real size: 24

    width: size
    height: size
    text: Theme.iconFontsLoaded ? name : ""
    color: Theme.onSurface
    font.family: outlined ? Theme.materialIconsOutlined : Theme.materialIcons
    font.pixelSize: Math.round(size)
    font.weight: Font.Normal
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1
}

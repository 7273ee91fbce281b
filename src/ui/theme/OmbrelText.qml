import QtQuick
import Ombrel

// Text in one of the theme's text styles. Line heights are multiples of the font size.
Text {
    id: control

    // headlineSmall, titleLarge, titleMedium, bodyMedium, bodySmall, appBarTitle, label
    property string textStyle: "bodyMedium"

    readonly property var _style: ({
        headlineSmall: { size: 21, weight: Font.Bold, height: 1.35, secondary: false },
        titleLarge: { size: 18, weight: Font.Bold, height: 1.3, secondary: false },
        titleMedium: { size: 15, weight: Font.DemiBold, height: 1.3, secondary: false },
        bodyMedium: { size: 13.5, weight: Font.Normal, height: 1.55, secondary: true },
        bodySmall: { size: 12, weight: Font.Normal, height: 1.5, secondary: true },
        appBarTitle: { size: 22, weight: Font.Bold, height: 1.27, secondary: false },
        label: { size: 14, weight: Font.Medium, height: 1.43, secondary: false }
    })[textStyle]

    color: _style.secondary ? Theme.secondaryText : Theme.onSurface
    font.pixelSize: Math.round(_style.size)
    font.weight: _style.weight
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(_style.size * _style.height)
    wrapMode: Text.Wrap
}

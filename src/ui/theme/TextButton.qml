import QtQuick
import QtQuick.Controls
import Ombrel

// The theme's text button: a flat label in the primary colour.
Button {
    id: control
    // Named by its label also when a screen reader connects after it was made.
    Accessible.name: control.text

    property color textColor: Theme.primaryText

    implicitHeight: 40
    implicitWidth: Math.max(48, implicitContentWidth + 24)
    font.pixelSize: 14
    font.weight: Font.Medium
    hoverEnabled: true
    flat: true

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? control.textColor : Theme.withAlpha(Theme.onSurface, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitHeight: 40
        radius: height / 2
        color: control.textColor
        opacity: control.pressed ? 0.12 : (control.hovered || control.visualFocus) ? 0.08 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }

    OmbrelFocusRing { controlRadius: height / 2 }

    // Return and Enter press a focused button as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
}

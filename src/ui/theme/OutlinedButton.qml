import QtQuick
import QtQuick.Controls
import Ombrel

// The theme's outlined button: on-surface label, outline border, radius 14.
Button {
    id: control
    // Named by its label also when a screen reader connects after it was made.
    Accessible.name: control.text

    implicitHeight: 40
    implicitWidth: Math.max(64, implicitContentWidth + 48)
    font.pixelSize: 14
    font.weight: Font.Medium
    hoverEnabled: true

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.enabled ? Theme.onSurface : Theme.withAlpha(Theme.onSurface, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: 14
        color: "transparent"
        border.width: 1
        border.color: Theme.outline
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onSurface
            opacity: control.pressed ? 0.12 : (control.hovered || control.visualFocus) ? 0.08 : 0
        }
    }

    OmbrelFocusRing { controlRadius: 14 }

    // Return and Enter press a focused button as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
}

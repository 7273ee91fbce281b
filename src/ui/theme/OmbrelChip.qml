import QtQuick
import QtQuick.Controls
import Ombrel

// The theme's chip: raised surface, fully rounded, semi-bold on-surface label. A
// checkable chip shows its checked state in the secondary colour.
AbstractButton {
    id: control
    // Named by its label also when a screen reader connects after it was made.
    Accessible.name: control.text

    implicitHeight: 32
    implicitWidth: implicitContentWidth + 24
    font.pixelSize: 14
    font.weight: Font.DemiBold
    hoverEnabled: true
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.checked ? Theme.onSecondary : Theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: height / 2
        color: control.checked ? Theme.secondary : Theme.raisedSurface
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onSurface
            opacity: control.pressed ? 0.12 : control.hovered ? 0.06 : 0
        }
    }

    OmbrelFocusRing { controlRadius: height / 2 }
}

import QtQuick
import QtQuick.Controls
import Ombrel

// A square tonal button with one icon: the primary colour at 14 % behind the icon in the
// primary colour. The tooltip is also the accessible name.
AbstractButton {
    id: control

    property string iconName: ""
    property string tooltip: ""

    implicitWidth: 46
    implicitHeight: 46
    hoverEnabled: true
    Accessible.name: tooltip

    contentItem: MaterialIcon {
        name: control.iconName
        size: 20
        color: control.enabled ? Theme.primaryText : Theme.withAlpha(Theme.onSurface, 0.38)
    }
    background: Rectangle {
        radius: 14
        color: Theme.withAlpha(Theme.primary, control.pressed ? 0.26 : control.hovered ? 0.2 : 0.14)
    }

    OmbrelToolTip { text: control.tooltip; shown: control.hovered }

    OmbrelFocusRing { controlRadius: 14 }

    // Return and Enter press a focused button as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
}

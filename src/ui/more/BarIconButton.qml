import QtQuick
import QtQuick.Controls
import Ombrel

// A round icon-only button for app bars and rows, with a tooltip naming its action.
AbstractButton {
    id: control

    property string iconName
    property bool outlined: false
    property color iconColor: Theme.onSurface
    property real iconSize: 24
    property string tip: ""

    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: tip

    contentItem: MaterialIcon {
        name: control.iconName
        outlined: control.outlined
        size: control.iconSize
        color: control.iconColor
    }
    background: Rectangle {
        radius: width / 2
        color: Theme.onSurface
        opacity: control.pressed ? 0.12 : (control.hovered || control.visualFocus) ? 0.06 : 0
    }

    OmbrelToolTip { text: control.tip; shown: control.hovered }
}

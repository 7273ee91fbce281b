import QtQuick
import QtQuick.Controls
import Ombrel

// A round icon button with a refresh arrow and the "Refresh list" tooltip.
AbstractButton {
    id: button

    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    Accessible.name: Tr.t("servers.refresh")
    contentItem: MaterialIcon { name: "refresh"; size: 24; color: Theme.onSurface }
    background: Rectangle {
        radius: width / 2
        color: Theme.onSurface
        opacity: button.pressed ? 0.12 : button.hovered ? 0.06 : 0
    }

    OmbrelToolTip { text: Tr.t("servers.refresh"); shown: button.hovered }
}

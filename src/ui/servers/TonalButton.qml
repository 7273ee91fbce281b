import QtQuick
import QtQuick.Controls
import Ombrel

// A tonal button with an icon and a one-line label scaled down to fit, at least 46 high.
AbstractButton {
    id: control
    // Named by its label also when a screen reader connects after it was made.
    Accessible.name: control.text

    property string iconName: ""

    implicitHeight: 46
    implicitWidth: row.implicitWidth + 24
    hoverEnabled: true

    // Built outside the deferred contentItem, so that its parts can have ids.
    readonly property Item _face: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            scale: Math.min(1, (control.width - 16) / Math.max(1, implicitWidth))
            MaterialIcon {
                name: control.iconName
                size: 18
                color: Theme.primaryText
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: control.text
                color: Theme.primaryText
                font.pixelSize: 14
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    contentItem: control._face
    background: Rectangle {
        radius: 14
        color: Theme.withAlpha(Theme.primary, control.pressed ? 0.26 : control.hovered ? 0.2 : 0.14)
    }

    OmbrelFocusRing { controlRadius: 14 }

    // Return and Enter press a focused button as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
}

import QtQuick
import QtQuick.Controls
import Ombrel

// The theme's filled button: 52 high, primary background, bold 15 label, radius 14.
// Callers give it the available width.
Button {
    id: control
    // Named by its label also when a screen reader connects after it was made.
    Accessible.name: control.text

    property string iconName: ""
    // The icon points along the reading direction (send, next): drawn mirrored right to left.
    property bool directionalIcon: false

    implicitHeight: 52
    implicitWidth: Math.max(64, row.implicitWidth + 48)
    font.pixelSize: 15
    font.weight: Font.Bold
    hoverEnabled: true

    // Built outside the deferred contentItem, so that its parts can have ids.
    readonly property Item _face: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            MaterialIcon {
                id: icon
                objectName: "buttonIcon"
                visible: control.iconName !== "" && Theme.iconFontsLoaded
                name: control.iconName
                size: 18
                color: label.color
                anchors.verticalCenter: parent.verticalCenter
                transform: Scale {
                    origin.x: icon.width / 2
                    xScale: control.directionalIcon && control.LayoutMirroring.enabled ? -1 : 1
                }
            }
            Text {
                id: label
                text: control.text
                font: control.font
                color: control.enabled ? Theme.onPrimaryText : Theme.withAlpha(Theme.onSurface, 0.38)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    contentItem: control._face

    background: Rectangle {
        radius: 14
        color: control.enabled ? Theme.primary : Theme.withAlpha(Theme.onSurface, 0.12)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onPrimary
            opacity: control.pressed ? 0.12 : (control.hovered || control.visualFocus) ? 0.08 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }

    OmbrelFocusRing { controlRadius: 14 }

    // Return and Enter press a focused button as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
}

import QtQuick
import QtQuick.Controls
import Ombrel

// The slide's "Learn more": full width, 44 high, primary at 14 % behind a primary label.
AbstractButton {
    id: control
    // Named by its label also when a screen reader connects after it was made.
    Accessible.name: control.text

    implicitHeight: 44
    hoverEnabled: true
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    font.pixelSize: 15
    font.weight: Font.Bold

    background: Rectangle {
        radius: 14
        color: Theme.withAlpha(Theme.primary, 0.14)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.primary
            opacity: control.pressed ? 0.12 : (control.hovered || control.visualFocus) ? 0.06 : 0
        }
    }

    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 8
            MaterialIcon {
                name: "open_in_new"
                size: 18
                color: Theme.primaryText
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: control.text
                font: control.font
                color: Theme.primaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    OmbrelFocusRing { controlRadius: 14 }
}

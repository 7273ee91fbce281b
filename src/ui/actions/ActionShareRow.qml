import QtQuick
import QtQuick.Controls
import Ombrel

// One choice of the share sheet: an icon and a label across the sheet's width.
AbstractButton {
    id: row
    // Named by its label also when a screen reader connects after it was made.
    Accessible.name: row.text

    property string iconName: ""
    property int faCodePoint: 0

    implicitHeight: 56
    hoverEnabled: true
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 14
        color: Theme.onSurface
        opacity: row.pressed ? 0.1 : (row.hovered || row.visualFocus) ? 0.05 : 0
    }

    contentItem: Row {
        spacing: 16
        leftPadding: 12
        rightPadding: 12
        Item {
            width: 24
            height: 24
            anchors.verticalCenter: parent.verticalCenter
            MaterialIcon {
                anchors.centerIn: parent
                visible: row.iconName !== ""
                name: row.iconName
                size: 24
                color: Theme.primaryText
            }
            FaIcon {
                anchors.centerIn: parent
                visible: row.faCodePoint !== 0
                codePoint: row.faCodePoint
                size: 22
                font.family: "Font Awesome 6 Brands"
                color: Theme.primaryText
            }
        }
        OmbrelText {
            anchors.verticalCenter: parent.verticalCenter
            textStyle: "titleMedium"
            text: row.text
            wrapMode: Text.NoWrap
        }
    }

    OmbrelFocusRing { controlRadius: 14; outset: 0 }
}

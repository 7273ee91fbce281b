import QtQuick
import QtQuick.Layouts
import Ombrel

// The switch row: moving the switch reports its new value, a tap anywhere else on the
// card reports the opposite of the current one. The owner decides and sets `checked`.
OmbrelCard {
    id: row

    property string iconName: "notifications_active"
    signal switched(bool value)

    // `text` and `checked` are the button's own; the owner sets `checked`.
    tappable: true
    onTapped: row.switched(!row.checked)
    Accessible.checkable: true
    Accessible.name: text
    Accessible.checked: checked
    // The buttons inside take their own clicks; the rest of the card falls through to its tap.
    Component.onCompleted: contentItem.z = 1

    RowLayout {
        width: row.availableWidth
        spacing: 14

        MaterialIcon {
            name: row.iconName
            outlined: true
            color: Theme.primaryText
        }
        OmbrelText {
            Layout.fillWidth: true
            textStyle: "titleMedium"
            text: row.text
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
        }
        OmbrelSwitch {
            id: toggle
            objectName: "switch"
            Accessible.name: row.text
            padding: 0
            // The card is the one focus stop: Space on it toggles like the switch.
            focusPolicy: Qt.NoFocus
            checked: row.checked
            onToggled: {
                const value = checked
                // The owner's value stays the truth; it comes back through `checked`.
                checked = Qt.binding(() => row.checked)
                row.switched(value)
            }
        }
    }
}

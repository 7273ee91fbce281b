import QtQuick
import QtQuick.Layouts
import Ombrel

// The switch row: moving the switch reports its new value, a tap anywhere else on the
// card reports the opposite of the current one. The owner decides and sets `checked`.
OmbrelCard {
    id: row

    property string iconName: "notifications_active"
    property string text
    property bool checked: false
    signal toggled(bool value)

    tapAction: () => row.toggled(!row.checked)
    Accessible.role: Accessible.CheckBox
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
            color: Theme.primary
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
            padding: 0
            // The card is the one focus stop: Space on it toggles like the switch.
            focusPolicy: Qt.NoFocus
            checked: row.checked
            onToggled: {
                const value = checked
                // The owner's value stays the truth; it comes back through `checked`.
                checked = Qt.binding(() => row.checked)
                row.toggled(value)
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Ombrel

// The theme's text field: filled with the raised surface, radius 12, an outline border
// when enabled and a 1.5 primary border when focused; the label floats above the text
// once there is text or focus.
TextField {
    id: control

    property string label: ""
    readonly property bool _floating: control.activeFocus || control.text.length > 0

    implicitHeight: 56
    font.pixelSize: 15
    color: Theme.onSurface
    placeholderTextColor: Theme.secondaryText
    selectionColor: Theme.withAlpha(Theme.primary, 0.4)
    selectedTextColor: Theme.onSurface
    leftPadding: 16
    rightPadding: 16
    topPadding: label !== "" ? 24 : 16
    bottomPadding: label !== "" ? 8 : 16
    horizontalAlignment: Text.AlignLeft
    // The hint shows only while the label sits above (or there is no label).
    placeholderText: ""
    property string hint: ""
    // Screen readers hear the label, and the hint as the description (the hint alone
    // when there is no label).
    Accessible.name: label !== "" ? label : hint
    Accessible.description: label !== "" ? hint : ""

    // TextField has no availableWidth: both texts span the room between the paddings, so
    // their alignment can put them at the reading start.
    Text {
        objectName: "hintText"
        x: control.leftPadding
        width: control.width - control.leftPadding - control.rightPadding
        y: control.topPadding
        visible: control.hint !== "" && control.text.length === 0 && (control.label === "" || control._floating)
        text: control.hint
        color: Theme.secondaryText
        font: control.font
        elide: Text.ElideRight
        // At the reading start, where the typed text begins: the layout mirrors it right to
        // left, as it mirrors the field's own alignment.
        horizontalAlignment: Text.AlignLeft
    }

    Text {
        visible: control.label !== ""
        text: control.label
        x: control.leftPadding
        width: control.width - control.leftPadding - control.rightPadding
        horizontalAlignment: Text.AlignLeft
        y: control._floating ? 8 : (control.height - height) / 2
        font.pixelSize: control._floating ? 12 : 15
        color: control.activeFocus ? Theme.primaryText : Theme.secondaryText
        Behavior on y { NumberAnimation { duration: 120 } }
        Behavior on font.pixelSize { NumberAnimation { duration: 120 } }
    }

    background: Rectangle {
        radius: 12
        color: Theme.raisedSurface
        border.width: control.activeFocus ? 1.5 : control.enabled ? 1 : 0
        border.color: control.activeFocus ? Theme.primaryText : Theme.outline
    }
}

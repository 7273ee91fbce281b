import QtQuick
import QtQuick.Controls
import Ombrel

// The theme's modal dialog: centred over a dim, at most `maxWidth` wide, surface colour,
// rounded corners. Escape or a tap outside close it unless its close policy says otherwise.
Dialog {
    id: dialog

    property real maxWidth: 360
    property real radius: 28

    modal: true
    // Keys go to the dialog while it is open: Escape closes it (where its close policy
    // allows) and never reaches the page under it.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    parent: Overlay.overlay
    width: parent ? Math.min(parent.width - 48, maxWidth) : maxWidth
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 24
    header: null

    background: Rectangle {
        radius: dialog.radius
        color: Theme.surface
        OmbrelPopupFocus { popup: dialog }
    }
    Overlay.modal: Rectangle { color: Theme.withAlpha("black", 0.5) }
}

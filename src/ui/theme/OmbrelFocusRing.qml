import QtQuick
import Ombrel

// The keyboard focus outline: 2 px in the primary colour just outside the control, its
// corners following the control's, with a 2 px halo in the page colour just inside so the
// ring stays visible around controls filled with the primary colour. Shown only for focus
// given by the keyboard, so a click never leaves a ring behind.
Rectangle {
    id: ring

    // The control whose focus the ring shows (its parent unless told).
    // Any item; a Control shows keyboard focus only (visualFocus), others any focus.
    property var target: parent
    // How far outside the control the ring's outer edge lies; negative draws inside.
    property real outset: 2
    // The control's own corner radius; the ring's follows it at its distance.
    property real controlRadius: 0

    objectName: "focusRing"
    x: -outset
    y: -outset
    width: target ? target.width + 2 * outset : 0
    height: target ? target.height + 2 * outset : 0
    radius: Math.max(0, controlRadius + outset)
    z: 100
    color: "transparent"
    border.width: 2
    border.color: Theme.primaryText
    antialiasing: true
    visible: !!target && (target.visualFocus === true || (target.visualFocus === undefined && target.activeFocus === true))

    Rectangle {
        objectName: "focusHalo"
        anchors.fill: parent
        anchors.margins: ring.border.width
        radius: Math.max(0, ring.radius - ring.border.width)
        color: "transparent"
        border.width: 2
        border.color: Theme.pageBackground
        antialiasing: true
    }
}

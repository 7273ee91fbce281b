import QtQuick
import QtQuick.Controls
import Ombrel

// The theme's modal bottom sheet: surface colour, top corners rounded 24, at most 640
// wide, sliding up from the bottom edge. Tapping outside or Escape closes it.
Popup {
    id: sheet

    // How far the sheet has slid in: 0 below the bottom edge, 1 resting on it. The
    // transitions animate this, never `y`, so `y` keeps its binding and every opening ends
    // at the bottom edge whatever the last close, a resize or a change of content left.
    property real revealed: 1

    parent: Overlay.overlay
    modal: true
    dim: true
    // Keys go to the sheet while it is open: Escape closes it, not the page under it.
    focus: true
    width: parent ? Math.min(parent.width, 640) : 400
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height * revealed : 0
    height: Math.min(implicitHeight, parent ? parent.height * 0.9 : implicitHeight)
    topPadding: 24
    bottomPadding: 24
    leftPadding: 24
    rightPadding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // The sheet's content: children laid out in a column.
    default property alias content: column.data

    // Popups live outside the mirrored screens; the sheet's content follows the language.
    // Built outside the deferred contentItem, so that its parts can have ids.
    readonly property Item _face: Flickable {
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true
        Column {
            id: column
            width: parent.width
            spacing: 12
        }
        OmbrelPopupFocus { popup: sheet }
    }
    contentItem: sheet._face

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Theme.surface
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: parent.height / 2
            color: Theme.surface
        }
    }

    Overlay.modal: Rectangle { color: Theme.withAlpha("black", 0.5) }

    enter: Transition { NumberAnimation { property: "revealed"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "revealed"; to: 0; duration: 180; easing.type: Easing.InCubic } }
}

import QtQuick
import QtQuick.Controls
import Ombrel

// A rounded panel in the surface colour with a faint outline. With a tap action the
// whole panel reacts to clicks and shows a press highlight clipped to its shape.
// A button underneath: Qt 6.4 gives a control the accessible role of its C++ type and
// ignores a role set in QML, so only a button type reads as a button to a screen reader.
AbstractButton {
    id: card

    // A function to run on tap; the card is inert without one.
    property var tapAction: null
    default property alias content: holder.data
    readonly property bool tappable: typeof tapAction === "function"

    // The inner spacing around the child.
    padding: 16
    hoverEnabled: tappable
    focusPolicy: tappable ? Qt.TabFocus : Qt.NoFocus
    // An inert card is only a panel: screen readers go straight to what it holds.
    Accessible.ignored: !tappable

    contentItem: Item {
        id: holder
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }

    background: Rectangle {
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.withAlpha(Theme.outline, 0.6)

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onSurface
            opacity: !card.tappable ? 0 : tap.pressed ? 0.1 : card.hovered ? 0.04 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
        OmbrelFocusRing {
            target: card
            controlRadius: 18
        }
    }

    Accessible.onPressAction: {
        const tap = card.tapAction
        if (typeof tap === "function")
            tap()
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: card.tappable
        cursorShape: card.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card.tapAction()
    }

    Keys.onReturnPressed: if (tappable) tapAction()
    Keys.onEnterPressed: if (tappable) tapAction()
    Keys.onSpacePressed: if (tappable) tapAction()
}

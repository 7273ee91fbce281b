import QtQuick
import QtQuick.Controls
import Ombrel

// A rounded panel in the surface colour with a faint outline. With a tap action the
// whole panel reacts to clicks and shows a press highlight clipped to its shape.
Control {
    id: card

    // A function to run on tap; the card is inert without one.
    property var tapAction: null
    default property alias content: holder.data
    readonly property bool tappable: typeof tapAction === "function"

    // The inner spacing around the child.
    padding: 16
    hoverEnabled: tappable
    activeFocusOnTab: tappable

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

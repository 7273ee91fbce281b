import QtQuick
import QtQuick.Controls
import Ombrel

// A rounded panel in the surface colour with a faint outline. A tappable card reacts to
// clicks as a whole, shows a press highlight clipped to its shape and emits tapped.
// A button underneath: Qt 6.4 gives a control the accessible role of its C++ type and
// ignores a role set in QML, so only a button type reads as a button to a screen reader.
AbstractButton {
    id: card

    // The card is inert unless tappable.
    property bool tappable: false
    default property alias content: holder.data

    signal tapped()

    function _tap() {
        if (tappable)
            tapped()
    }

    // The inner spacing around the child.
    padding: 16
    hoverEnabled: tappable
    focusPolicy: tappable ? Qt.TabFocus : Qt.NoFocus
    // An inert card is only a panel: screen readers go straight to what it holds.
    Accessible.ignored: !tappable

    // Built outside the deferred contentItem, so that its parts can have ids.
    readonly property Item _face: Item {
        id: holder
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
    contentItem: card._face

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

    Accessible.onPressAction: card._tap()

    MouseArea {
        id: tap
        anchors.fill: parent
        enabled: card.tappable
        cursorShape: card.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: card._tap()
    }

    Keys.onReturnPressed: card._tap()
    Keys.onEnterPressed: card._tap()
    Keys.onSpacePressed: card._tap()
}

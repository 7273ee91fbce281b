pragma ComponentBehavior: Bound
import QtQuick
import Ombrel

// The frame of a profile card: a rounded surface (radius 18) with a soft shadow and a
// 4-pixel accent strip across the top, both in the accent colour, fading in over 260 ms
// once when the card is made.
Item {
    id: frame

    property color accent: Theme.peach
    property real padding: 16
    default property alias content: body.data

    implicitHeight: body.childrenRect.height + 4 + 2 * padding
    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }

    // Shadow: the accent at 10 % around the card, fading outwards.
    Repeater {
        model: 3
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index + 1) * 1.5
            anchors.topMargin: -(index + 1) * 1.5 + 2
            radius: 18 + (index + 1) * 1.5
            color: "transparent"
            border.width: 1.5
            border.color: Theme.withAlpha(frame.accent, 0.10 * (3 - index) / 3)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.withAlpha(frame.accent, 0.10)
    }

    // The strip follows the card's rounded top: the top 4 pixels of a rounded shape.
    Item {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 4
        clip: true
        Rectangle {
            width: parent.width
            height: 40
            radius: 18
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: frame.accent }
                GradientStop { position: 1; color: Theme.withAlpha(frame.accent, 0.2) }
            }
        }
    }

    // Ctrl+C while a control of the card has the focus copies the card's link: the same
    // action as the card's own Copy button, found by its name so every card gets it.
    function _copyButton(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === "copyButton" && child.visible && child.enabled)
                return child
            const hit = _copyButton(child)
            if (hit)
                return hit
        }
        return null
    }
    Keys.onPressed: event => {
        if (!event.matches(StandardKey.Copy))
            return
        const copy = _copyButton(body)
        if (copy) {
            copy.clicked()
            event.accepted = true
        }
    }

    Item {
        id: body
        x: frame.padding
        y: 4 + frame.padding
        width: frame.width - 2 * frame.padding
        height: childrenRect.height
    }
}

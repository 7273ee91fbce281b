pragma ComponentBehavior: Bound
import QtQuick
import Ombrel

// The page indicator: the current page's dot is a 22-wide pill in the primary colour,
// the others 8-wide dots in the outline colour; changes animate over 250 ms.
Row {
    id: dots

    property int count: 3
    property int current: 0

    Repeater {
        model: dots.count
        delegate: Item {
            required property int index
            readonly property bool active: index === dots.current
            width: dot.width + 8
            height: 8

            Rectangle {
                id: dot
                objectName: "dot" + parent.index
                x: 4
                height: 8
                radius: 4
                width: parent.active ? 22 : 8
                color: parent.active ? Theme.primary : Theme.outline
                Behavior on width { NumberAnimation { duration: 250 } }
                Behavior on color { ColorAnimation { duration: 250 } }
            }
        }
    }
}

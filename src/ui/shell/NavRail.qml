pragma ComponentBehavior: Bound
import QtQuick
import Ombrel

// The navigation rail of wide windows: the bottom bar's five destinations stacked on the
// leading edge, drawn by the same items (pill, icons, labels, unread badge).
Rectangle {
    id: rail

    property int currentIndex: 0
    property int unread: 0
    // The bottom bar's destinations, in tab order.
    required property var tabs

    signal selected(int index)

    implicitWidth: 88
    color: Theme.surface

    // The edge towards the content: the right in left-to-right, mirrored with the layout.
    Rectangle {
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        width: 1
        color: Theme.withAlpha(Theme.outline, 0.6)
    }

    Column {
        id: column
        anchors { top: parent.top; topMargin: 16; left: parent.left; right: parent.right; rightMargin: 1 }
        spacing: 4

        Repeater {
            model: rail.tabs
            delegate: NavBarItem {
                id: railItem
                required property var modelData
                required property int index
                objectName: "tab" + railItem.index
                width: column.width
                height: 72
                tab: railItem.modelData
                selected: railItem.index === rail.currentIndex
                badgeCount: railItem.modelData.badge ? rail.unread : 0
                onClicked: rail.selected(railItem.index)
            }
        }
    }
}

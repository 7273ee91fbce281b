pragma ComponentBehavior: Bound
import QtQuick
import Ombrel

// The bottom navigation bar: five destinations, the selected one on a pill in the
// secondary colour; the Messages tab carries the unread badge while it is not selected.
Rectangle {
    id: bar

    property int currentIndex: 0
    property int unread: 0
    readonly property var tabs: [
        { labelKey: "nav.tgProxy", kind: "fa", icon: 0xF1D8 },
        { labelKey: "nav.v2ray", kind: "xray" },
        { labelKey: "nav.favorites", kind: "material", icon: "star_border", selectedIcon: "star" },
        { labelKey: "nav.message", kind: "material", icon: "forum", selectedIcon: "forum", badge: true },
        { labelKey: "nav.setting", kind: "material", icon: "settings", selectedIcon: "settings" }
    ]

    signal selected(int index)

    // Arrows move along the bar in the direction drawn (mirrored right to left) and show
    // the tab they land on, as a tab bar does; focus stays on the bar.
    function step(from, delta) {
        const to = (from + delta + tabs.length) % tabs.length
        // Showing a page hands it the focus; the bar takes it back after.
        selected(to)
        const item = tabRepeater.itemAt(to)
        if (item)
            item.forceActiveFocus(Qt.TabFocusReason)
    }

    implicitHeight: 80
    color: Theme.surface

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Theme.withAlpha(Theme.outline, 0.6)
    }

    Row {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        height: parent.height
        width: Math.min(parent.width, Theme.maxContentWidth)

        Repeater {
            id: tabRepeater
            model: bar.tabs
            delegate: NavBarItem {
                id: navDelegate
                required property var modelData
                required property int index
                objectName: "tab" + index
                width: row.width / bar.tabs.length
                height: row.height
                tab: modelData
                selected: index === bar.currentIndex
                badgeCount: modelData.badge ? bar.unread : 0
                onClicked: bar.selected(index)
                Keys.onLeftPressed: bar.step(navDelegate.index, navDelegate.mirrored ? 1 : -1)
                Keys.onRightPressed: bar.step(navDelegate.index, navDelegate.mirrored ? -1 : 1)
            }
        }
    }
}

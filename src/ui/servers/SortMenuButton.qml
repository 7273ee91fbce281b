pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ombrel

// The list order menu: an icon button showing the current order (star, speedometer,
// clock) that opens a menu of Rating, Ping and Newest with a check at the current one.
// It shows `current` and asks for a new order through `chosen`; the screen sets it.
AbstractButton {
    id: button

    // The list's order now: 0 rating, 1 ping, 2 newest.
    property int current: 2
    readonly property var orders: [
        { value: 0, icon: "star", key: "sort.score" },
        { value: 1, icon: "speed", key: "sort.ping" },
        { value: 2, icon: "schedule", key: "sort.time" }
    ]

    signal chosen(int order)

    objectName: "sortMenuButton"
    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    Accessible.name: Tr.t("sort.label")
    Accessible.description: Tr.t(button.orders[button.current].key)

    contentItem: MaterialIcon {
        name: button.orders[button.current].icon
        size: 24
        color: Theme.onSurface
    }
    background: Rectangle {
        radius: width / 2
        color: Theme.onSurface
        opacity: button.pressed ? 0.12 : button.hovered ? 0.06 : 0
    }

    onClicked: {
        // Opened from the keyboard, the arrows start from the current order.
        menu.fromKeyboard = button.visualFocus
        menu.open()
    }

    OmbrelToolTip {
        text: Tr.t("sort.label")
        shown: button.hovered && !menu.visible
    }

    Menu {
        id: menu
        objectName: "sortMenu"
        property bool fromKeyboard: false
        onOpened: if (fromKeyboard) currentIndex = button.current
        y: button.height
        x: button.mirrored ? 0 : button.width - width
        padding: 6
        background: Rectangle {
            implicitWidth: 200
            radius: 12
            color: Theme.surface
            border.width: 1
            border.color: Theme.withAlpha(Theme.outline, 0.6)
        }

        Repeater {
            model: button.orders
            MenuItem {
                id: entry
                required property var modelData
                objectName: "sort_" + entry.modelData.value
                Accessible.name: Tr.t(entry.modelData.key)
                Accessible.checkable: true
                Accessible.checked: entry.modelData.value === button.current
                implicitHeight: 44
                contentItem: Row {
                    spacing: 12
                    MaterialIcon {
                        name: entry.modelData.icon
                        size: 20
                        color: Theme.onSurface
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        width: 110
                        text: Tr.t(entry.modelData.key)
                        color: Theme.onSurface
                        font.pixelSize: 14
                        horizontalAlignment: Text.AlignLeft
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    MaterialIcon {
                        name: "check"
                        size: 18
                        color: Theme.primaryText
                        opacity: entry.modelData.value === button.current ? 1 : 0
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: Theme.onSurface
                    opacity: entry.highlighted ? 0.06 : 0
                }
                onTriggered: button.chosen(entry.modelData.value)
                Keys.onReturnPressed: entry.clicked()
                Keys.onEnterPressed: entry.clicked()
            }
        }
    }

    OmbrelFocusRing { controlRadius: width / 2 }

    // Return and Enter press a focused button as Space does.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
}

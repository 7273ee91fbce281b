import QtQuick
import QtQuick.Controls
import Ombrel

// The list order menu: an icon button showing the current order (star, speedometer,
// clock) that opens a menu of Rating, Ping and Newest with a check at the current one.
// `controller` is the ProxyController or the V2rayController (both have `sort`).
AbstractButton {
    id: button

    property var controller: null
    readonly property int current: controller ? controller.sort : 2
    readonly property var orders: [
        { value: 0, icon: "star", key: "sort.score" },
        { value: 1, icon: "speed", key: "sort.ping" },
        { value: 2, icon: "schedule", key: "sort.time" }
    ]

    objectName: "sortMenuButton"
    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    Accessible.name: Tr.t("sort.label")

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

    onClicked: menu.open()

    OmbrelToolTip {
        text: Tr.t("sort.label")
        shown: button.hovered && !menu.visible
    }

    Menu {
        id: menu
        objectName: "sortMenu"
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
                required property var modelData
                objectName: "sort_" + modelData.value
                implicitHeight: 44
                contentItem: Row {
                    spacing: 12
                    MaterialIcon {
                        name: modelData.icon
                        size: 20
                        color: Theme.onSurface
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        width: 110
                        text: Tr.t(modelData.key)
                        color: Theme.onSurface
                        font.pixelSize: 14
                        horizontalAlignment: Text.AlignLeft
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    MaterialIcon {
                        name: "check"
                        size: 18
                        color: Theme.primary
                        opacity: modelData.value === button.current ? 1 : 0
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: Theme.onSurface
                    opacity: parent.highlighted ? 0.06 : 0
                }
                onTriggered: button.controller.sort = modelData.value
            }
        }
    }
}

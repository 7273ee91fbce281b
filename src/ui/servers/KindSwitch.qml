pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ombrel

// The two-segment switch between "My Proxy" (my) and "Community" (our); the selected
// segment is filled with the primary colour and its label bold.
Rectangle {
    id: control

    property string kind: "my"
    signal chosen(string kind)

    objectName: "kindSwitch"
    implicitHeight: 44
    radius: 22
    color: "transparent"
    border.width: 1
    border.color: Theme.outline

    Row {
        anchors.fill: parent
        Repeater {
            model: [{ kind: "my", icon: "bookmark_border", key: "servers.my" },
                    { kind: "our", icon: "public", key: "servers.community" }]
            AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: control.kind === modelData.kind
                objectName: "segment_" + modelData.kind
                Accessible.name: Tr.t(modelData.key)
                Accessible.checkable: true
                Accessible.checked: segment.selected
                width: control.width / 2
                height: control.height
                hoverEnabled: true
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                background: Rectangle {
                    radius: 22
                    color: segment.selected ? Theme.primary
                         : Theme.withAlpha(Theme.onSurface, segment.hovered ? 0.05 : 0)
                    // Square off the inner side so the two halves meet in a straight line.
                    Rectangle {
                        visible: segment.selected
                        width: parent.width / 2
                        height: parent.height
                        x: (segment.index === 0) !== segment.mirrored ? parent.width / 2 : 0
                        color: Theme.primary
                    }
                }
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        MaterialIcon {
                            name: segment.modelData.icon
                            size: 18
                            color: segment.selected ? Theme.onPrimaryText : Theme.onSurface
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: Tr.t(segment.modelData.key)
                            color: segment.selected ? Theme.onPrimaryText : Theme.onSurface
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            font.weight: segment.selected ? Font.Bold : Font.Medium
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                onClicked: if (!selected) control.chosen(modelData.kind)

                OmbrelFocusRing { controlRadius: 22 }
            }
        }
    }
}

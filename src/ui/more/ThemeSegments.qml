pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ombrel

// The theme selector: three icon-only segments, Light, Dark and System; the selected one
// is ThemeController's choice (shown filled, without a check mark).
Item {
    id: control

    readonly property var choices: [
        { value: "Light", icon: "light_mode" },
        { value: "Dark", icon: "dark_mode" },
        { value: "System", icon: "brightness_auto" }
    ]
    readonly property real segmentWidth: 52

    function step(from, delta) {
        const to = from + delta
        const item = segmentRepeater.itemAt(to)
        if (!item)
            return
        item.forceActiveFocus(Qt.TabFocusReason)
        ThemeController.setTheme(choices[to].value)
    }

    implicitWidth: segments.implicitWidth
    implicitHeight: 40

    Row {
        id: segments
        anchors.fill: parent

        Repeater {
            id: segmentRepeater
            model: control.choices
            delegate: AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool end: index === 0 || index === control.choices.length - 1

                objectName: "theme" + modelData.value
                checked: ThemeController.choice === modelData.value
                width: control.segmentWidth
                height: control.height
                hoverEnabled: true
                Accessible.name: Tr.t("theme." + modelData.value.toLowerCase())
                Accessible.checkable: true
                Accessible.checked: segment.checked
                onClicked: ThemeController.setTheme(modelData.value)
                Keys.onReturnPressed: segment.clicked()
                Keys.onEnterPressed: segment.clicked()
                // Arrows move to the neighbour drawn on that side and choose it, as in a radio group.
                Keys.onLeftPressed: control.step(segment.index, segment.mirrored ? 1 : -1)
                Keys.onRightPressed: control.step(segment.index, segment.mirrored ? -1 : 1)

                OmbrelFocusRing { controlRadius: segment.end ? segment.height / 2 : 4 }
                OmbrelToolTip { text: segment.Accessible.name; shown: segment.hovered }

                contentItem: MaterialIcon {
                    name: segment.modelData.icon
                    outlined: !segment.checked
                    size: 20
                    color: segment.checked ? Theme.onSecondary : Theme.onSurface
                }
                background: Item {
                    Rectangle {
                        anchors.fill: parent
                        radius: segment.end ? height / 2 : 0
                        color: segment.checked ? Theme.secondary : "transparent"
                    }
                    Rectangle {
                        // The inner side of an end segment is square (anchors follow the
                        // layout direction on their own).
                        visible: segment.end && segment.checked
                        anchors.fill: parent
                        anchors.leftMargin: segment.index === 0 ? parent.width / 2 : 0
                        anchors.rightMargin: segment.index === 0 ? 0 : parent.width / 2
                        color: Theme.secondary
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: segment.end ? height / 2 : 0
                        color: Theme.onSurface
                        opacity: segment.pressed ? 0.12 : segment.hovered ? 0.06 : 0
                    }
                }
            }
        }
    }

    // The outline around the group and the lines between segments.
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.outline
    }
    Repeater {
        model: control.choices.length - 1
        delegate: Rectangle {
            required property int index
            x: (index + 1) * control.segmentWidth
            width: 1
            height: control.height
            color: Theme.outline
        }
    }
}

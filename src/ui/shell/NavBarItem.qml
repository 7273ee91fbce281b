import QtQuick
import QtQuick.Controls
import Ombrel

// One destination of the navigation bar.
AbstractButton {
    id: navItem

    property var tab
    property bool selected: false
    property int badgeCount: 0
    readonly property color iconColor: selected ? Theme.onSecondary : Theme.onSurface
    readonly property bool badgeShown: !selected && badgeCount > 0

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: Tr.t(navItem.tab.labelKey)
    Accessible.description: navItem.badgeShown ? Tr.t("nav.unread", { count: Tr.digits(navItem.badgeCount) }) : ""
    Accessible.selected: navItem.selected

    // Built outside the deferred contentItem, so that its parts can have ids.
    readonly property Item _face: Item {
        Rectangle {
            id: pill
            width: 64
            height: 32
            radius: 16
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            color: navItem.selected ? Theme.secondary
                                 : Theme.withAlpha(Theme.onSurface, navItem.pressed ? 0.12 : navItem.hovered ? 0.06 : 0)
            Behavior on color { ColorAnimation { duration: 150 } }

            OmbrelFocusRing {
                target: pill
                controlRadius: pill.radius
                visible: navItem.visualFocus
            }

            Loader {
                anchors.centerIn: parent
                sourceComponent: navItem.tab.kind === "fa" ? faIcon : navItem.tab.kind === "xray" ? xrayIcon : materialIcon
            }

            Rectangle {
                objectName: "badge"
                visible: navItem.badgeShown
                height: 16
                width: Math.max(16, badgeText.implicitWidth + 8)
                radius: 8
                color: Theme.error
                // Over the icon's top end corner.
                x: navItem.mirrored ? parent.width / 2 - 12 - width / 2 : parent.width / 2 + 12 - width / 2
                y: 0
                Text {
                    id: badgeText
                    objectName: "badgeText"
                    anchors.centerIn: parent
                    text: Tr.digits(navItem.badgeCount)
                    color: Theme.onErrorText
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
            }
        }

        Text {
            objectName: "tabLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: pill.bottom
            anchors.topMargin: 4
            width: parent.width - 4
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            text: Tr.t(navItem.tab.labelKey)
            color: navItem.selected ? Theme.onSurface : Theme.withAlpha(Theme.onSurface, 0.75)
            font.pixelSize: 12
            font.weight: navItem.selected ? Font.Bold : Font.Medium
        }
    }
    contentItem: navItem._face

    background: null

    // Qt 6.4 cannot make a bound component (pragma ComponentBehavior: Bound) from a Loader
    // or a view's header or footer ("Cannot instantiate bound component outside its creation
    // context"), so the components below reach this file's ids through their context.
    // qmllint disable unqualified
    Component {
        id: faIcon
        FaIcon { codePoint: navItem.tab.icon; size: 20; color: navItem.iconColor }
    }
    Component {
        id: xrayIcon
        XrayGlyph { size: 24; color: navItem.iconColor }
    }
    Component {
        id: materialIcon
        MaterialIcon {
            name: navItem.selected ? navItem.tab.selectedIcon : navItem.tab.icon
            outlined: !navItem.selected
            size: 24
            color: navItem.iconColor
        }
    }
    // qmllint enable unqualified

    // Return and Enter press a focused button as Space does.
    Keys.onReturnPressed: navItem.clicked()
    Keys.onEnterPressed: navItem.clicked()
}

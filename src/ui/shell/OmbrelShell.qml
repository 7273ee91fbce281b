import QtQuick
import QtQuick.Layouts
import Ombrel

// Route "/HomeScreen": five tab pages over a bottom navigation bar (beside a rail on wide
// windows), with the promotion banner slot between them. A page is made when its tab is first shown and stays alive from
// then on, so a tab switch never rebuilds one, and the start builds only the Servers page
// (building all five held up the first frame and the first server probes).
FocusScope {
    id: shell
    objectName: "shell"

    property int currentIndex: 0
    // The pages in tab order.
    property list<Component> pageComponents: [
        Component { ServersScreen {} },
        Component { V2rayScreen {} },
        Component { FavoritesScreen {} },
        Component { MessageScreen {} },
        Component { MoreScreen {} }
    ]
    property int unread: NewsController.unread
    // From this width a rail on the leading edge replaces the bottom bar.
    readonly property bool wide: width >= 840
    // The destinations of the bar and the rail, in tab order (the bar's own list).
    readonly property var tabs: [
        { labelKey: "nav.tgProxy", kind: "fa", icon: 0xF1D8 },
        { labelKey: "nav.v2ray", kind: "xray" },
        { labelKey: "nav.favorites", kind: "material", icon: "star_border", selectedIcon: "star" },
        { labelKey: "nav.message", kind: "material", icon: "forum", selectedIcon: "forum", badge: true },
        { labelKey: "nav.setting", kind: "material", icon: "settings", selectedIcon: "settings" }
    ]

    function go(index) {
        if (index >= 0 && index < pageComponents.length)
            currentIndex = index
    }
    function page(index) {
        const loader = pageRepeater.itemAt(index) as Loader
        return loader ? loader.item : null
    }

    Component.onCompleted: NewsController.seedFromStatic()

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackground
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // Only one navigation exists at a time, so its items are the "tabN" a search finds;
        // the selection lives in the shell and survives the switch.
        // Qt 6.4 cannot make a bound component (pragma ComponentBehavior: Bound) from a Loader
        // or a view's header or footer ("Cannot instantiate bound component outside its creation
        // context"), so the components below reach this file's ids through their context.
        // qmllint disable unqualified
        Loader {
            objectName: "navRailSlot"
            active: shell.wide
            visible: active
            Layout.fillHeight: true
            sourceComponent: NavRail {
                objectName: "navRail"
                tabs: shell.tabs
                currentIndex: shell.currentIndex
                unread: shell.unread
                onSelected: index => shell.go(index)
            }
        }
        // qmllint enable unqualified

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            StackLayout {
                id: stack
                objectName: "pageStack"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: shell.currentIndex

                Repeater {
                    id: pageRepeater
                    model: shell.pageComponents.length
                    // qmllint disable unqualified
                    delegate: Loader {
                        id: pageLoader
                        required property int index
                        readonly property bool isCurrent: pageLoader.index === shell.currentIndex

                        sourceComponent: shell.pageComponents[pageLoader.index]
                        // Set once, never unset: a page once made is kept.
                        active: false
                        onIsCurrentChanged: if (isCurrent) active = true
                        Component.onCompleted: if (isCurrent) active = true
                        // Hidden pages keep their state but take no input; the shown one has the keys.
                        enabled: isCurrent
                        focus: isCurrent
                        onLoaded: item.focus = true
                    }
                }
            }
                    // qmllint enable unqualified

            OmbrelBannerAd {
                objectName: "bannerSlot"
                Layout.fillWidth: true
                settingsSelected: shell.currentIndex === 4
            }

            // qmllint disable unqualified
            Loader {
                objectName: "navBarSlot"
                active: !shell.wide
                visible: active
                Layout.fillWidth: true
                sourceComponent: NavBar {
                    id: bar
                    objectName: "navBar"
                    currentIndex: shell.currentIndex
                    unread: shell.unread
                    onSelected: index => shell.go(index)
                }
            }
            // qmllint enable unqualified
        }
    }
}

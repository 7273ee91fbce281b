import QtQuick
import QtQuick.Layouts
import Ombrel

// Route "/HomeScreen": five tab pages over a bottom navigation bar, with the promotion
// banner slot between them. A page is made when its tab is first shown and stays alive from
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

    function go(index) {
        if (index >= 0 && index < pageComponents.length)
            currentIndex = index
    }
    function page(index) {
        const loader = pageRepeater.itemAt(index)
        return loader ? loader.item : null
    }

    Component.onCompleted: NewsController.seedFromStatic()

    Rectangle {
        anchors.fill: parent
        color: Theme.pageBackground
    }

    ColumnLayout {
        anchors.fill: parent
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

        OmbrelBannerAd {
            objectName: "bannerSlot"
            Layout.fillWidth: true
            settingsSelected: shell.currentIndex === 4
        }

        NavBar {
            id: bar
            objectName: "navBar"
            Layout.fillWidth: true
            currentIndex: shell.currentIndex
            unread: shell.unread
            onSelected: index => shell.go(index)
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Ombrel

// Route "/HomeScreen": five tab pages over a bottom navigation bar, with the promotion
// banner slot between them. Every page is made with the shell and stays alive, so a tab
// switch never rebuilds one.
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
                    required property int index
                    sourceComponent: shell.pageComponents[index]
                    // Hidden pages keep their state but take no input; the shown one has the keys.
                    enabled: index === shell.currentIndex
                    focus: index === shell.currentIndex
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

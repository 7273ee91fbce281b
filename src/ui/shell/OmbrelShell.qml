import QtQuick
import QtQuick.Layouts
import Ombrel

// Route "/HomeScreen": five tab pages over a bottom navigation bar, with the promotion
// banner slot between them. Every page is made with the shell and stays alive, so a tab
// switch never rebuilds one.
Rectangle {
    id: shell
    objectName: "shell"

    property int currentIndex: 0
    // The pages in tab order. Tabs whose screens are not in the program yet get a
    // placeholder page.
    property list<Component> pageComponents: [
        Component { TabPlaceholder { titleKey: "nav.tgProxy"; iconName: "send" } },
        Component { TabPlaceholder { titleKey: "nav.v2ray"; iconName: "bolt" } },
        Component { TabPlaceholder { titleKey: "nav.favorites"; iconName: "star_border" } },
        Component { TabPlaceholder { titleKey: "nav.message"; iconName: "forum" } },
        Component { TabPlaceholder { titleKey: "nav.setting"; iconName: "settings" } }
    ]
    property int unread: NewsController.unread

    color: Theme.pageBackground

    function go(index) {
        if (index >= 0 && index < pageComponents.length)
            currentIndex = index
    }
    function page(index) {
        const loader = pageRepeater.itemAt(index)
        return loader ? loader.item : null
    }

    Component.onCompleted: NewsController.seedFromStatic()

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
                    // Hidden pages keep their state but take no input.
                    enabled: index === shell.currentIndex
                }
            }
        }

        BannerSlot {
            objectName: "bannerSlot"
            Layout.fillWidth: true
            onSettings: shell.currentIndex === 4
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

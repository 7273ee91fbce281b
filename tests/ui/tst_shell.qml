import QtQuick
import QtTest
import Ombrel

TestCase {
    id: testCase
    name: "Shell"
    width: 420
    height: 860
    when: windowShown
    visible: true

    Component {
        id: pageComponent
        Rectangle {
            property string draft: ""
            property int made: 0
            Component.onCompleted: made = 1
        }
    }
    Component {
        id: shellComponent
        OmbrelShell {
            width: 420
            height: 860
            pageComponents: [pageComponent, pageComponent, pageComponent, pageComponent, pageComponent]
        }
    }
    Component { id: plainShellComponent; OmbrelShell { width: 420; height: 860 } }

    function init() { LocaleController.setLocale("en") }

    function test_pagesMadeWhenFirstShownAndKept() {
        const shell = createTemporaryObject(shellComponent, testCase)
        const pages = [shell.page(0)]
        verify(pages[0] !== null, "the first tab's page")
        for (let i = 1; i < 5; ++i)
            compare(shell.page(i), null, "page " + i + " before its tab is shown")
        pages[0].draft = "half-typed"
        shell.go(1)
        compare(shell.currentIndex, 1)
        pages.push(shell.page(1))
        verify(pages[1] !== null)
        verify(!pages[0].visible)
        verify(pages[1].visible)
        shell.go(0)
        compare(shell.page(0), pages[0])
        compare(shell.page(0).draft, "half-typed")
        verify(pages[0].visible)
        shell.go(1)
        compare(shell.page(1), pages[1])
        // Selecting the selected tab changes nothing.
        shell.go(1)
        compare(shell.page(1), pages[1])
        compare(shell.currentIndex, 1)
    }

    function test_barSelectsTabsAndBannerKnowsSettings_data() {
        return [0, 1, 2, 3, 4].map(i => ({ tag: "tab " + i, index: i }))
    }
    function test_barSelectsTabsAndBannerKnowsSettings(data) {
        const shell = createTemporaryObject(plainShellComponent, testCase)
        waitForRendering(shell)
        mouseClick(findChild(shell, "tab" + data.index))
        compare(shell.currentIndex, data.index)
        compare(findChild(shell, "bannerSlot").settingsSelected, data.index === 4)
        for (let i = 0; i < 5; ++i)
            compare(findChild(shell, "tab" + i).selected, i === data.index)
    }

    function test_badgeFollowsUnread_data() {
        return [
            { tag: "none", unread: 0, tab: 0, shown: false },
            { tag: "three", unread: 3, tab: 0, shown: true },
            { tag: "twelve", unread: 12, tab: 2, shown: true },
            { tag: "messages selected", unread: 3, tab: 3, shown: false }
        ]
    }
    function test_badgeFollowsUnread(data) {
        const shell = createTemporaryObject(plainShellComponent, testCase)
        shell.go(data.tab)
        shell.unread = data.unread
        const tab = findChild(shell, "tab3")
        compare(findChild(tab, "badge").visible, data.shown)
        if (data.shown)
            compare(findChild(tab, "badgeText").text, String(data.unread))
        shell.unread = 0
        verify(!findChild(tab, "badge").visible)
    }
}

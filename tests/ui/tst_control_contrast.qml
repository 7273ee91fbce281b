import QtQuick
import QtTest
import Ombrel
import Ombrel.Samples

// What the controls draw reads against what they sit on, in both themes: the resting
// add-favourite hearts (on a card and on a history row) at least 3:1 as graphical objects,
// the submit form's link state (text and icon) at least 4.5:1. Colours are taken from the
// items drawn, faded by their opacity over the background, as the eye sees them.
TestCase {
    id: testCase
    name: "ControlContrast"
    width: 420
    height: 860
    visible: true
    when: windowShown

    function channel(c) { return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4) }
    function luminance(c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b) }
    // `fg` (with its alpha) over an opaque `bg`.
    function over(fg, bg) {
        return Qt.rgba(bg.r + (fg.r - bg.r) * fg.a, bg.g + (fg.g - bg.g) * fg.a, bg.b + (fg.b - bg.b) * fg.a, 1)
    }
    function contrast(fg, bg) {
        const a = luminance(over(fg, bg)), b = luminance(bg)
        return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)
    }
    function verifyReads(fg, bg, minimum, what) {
        const ratio = contrast(fg, bg)
        verify(ratio >= minimum, what + ": " + fg + " on " + bg + " is " + ratio.toFixed(2) + ":1, "
               + minimum + ":1 needed")
    }

    Component {
        id: proxyCard
        ProxyCard { width: 388; kind: "our"; port: "443"; link: "tg://proxy?server=contrast.example&port=443" }
    }
    Component {
        id: historyTile
        ActivityEntryTile { width: 388; title: "t"; subtitle: "s"; url: "tg://proxy?server=tile.example" }
    }
    Component {
        id: submitScreen
        SendProxyScreen { width: 420; height: 860 }
    }

    function initTestCase() { CatalogueSamples.ensureServices() }
    function cleanupTestCase() { ThemeController.setTheme("System") }

    function test_restingHeartsRead_data() {
        return [{ tag: "light", theme: "Light" }, { tag: "dark", theme: "Dark" }]
    }
    function test_restingHeartsRead(data) {
        ThemeController.setTheme(data.theme)
        const card = createTemporaryObject(proxyCard, testCase)
        const heart = findChild(card, "favoriteHeart")
        verify(!heart.favorite)
        verifyReads(heart.contentItem.color, Theme.surface, 3, "card heart")

        const tile = createTemporaryObject(historyTile, testCase)
        const button = findChild(tile, "heartButton")
        verify(!tile.favorite)
        verifyReads(button.contentItem.color, Theme.surface, 3, "history heart")
    }

    function test_linkStateReads_data() {
        const rows = []
        for (const theme of ["Light", "Dark"]) {
            rows.push({ tag: theme + " valid", theme: theme,
                        link: "tg://proxy?server=1.2.3.4&port=443&secret=0123456789abcdef0123456789abcdef" })
            rows.push({ tag: theme + " invalid", theme: theme, link: "tg://proxy?server=1.2.3.4&port=0&secret=ab" })
        }
        return rows
    }
    function test_linkStateReads(data) {
        ThemeController.setTheme(data.theme)
        const screen = createTemporaryObject(submitScreen, testCase)
        screen.form.link = data.link
        const text = findChild(screen, "linkStateText")
        tryVerify(() => text.visible)
        verifyReads(text.color, Theme.pageBackground, 4.5, "link state text")
        const icon = findChild(screen, "trailingIcon")
        verify(icon.visible)
        verifyReads(icon.color, Theme.raisedSurface, 4.5, "link state icon")
    }
}

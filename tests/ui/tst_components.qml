import QtQuick
import QtTest
import Ombrel

// Every styled component and brand widget can be made and laid out in both themes.
TestCase {
    id: testCase
    name: "Components"
    width: 420
    height: 860
    when: windowShown
    visible: true

    Component { id: filled; FilledButton { text: "x"; iconName: "refresh" } }
    Component { id: outlined; OutlinedButton { text: "x" } }
    Component { id: textButton; TextButton { text: "x" } }
    Component { id: chip; OmbrelChip { text: "x"; checkable: true } }
    Component { id: toggle; OmbrelSwitch { text: "x" } }
    Component { id: field; OmbrelTextField { label: "x"; hint: "y" } }
    Component { id: divider; OmbrelDivider {} }
    Component { id: appBar; OmbrelAppBar { title: "x"; showBack: true } }
    Component { id: snack; OmbrelSnackBar {} }
    Component { id: sheet; OmbrelBottomSheet {} }
    Component { id: card; OmbrelCard { Text { text: "x" } } }
    Component { id: stateView; OmbrelStateView { title: "x"; message: "y"; actionLabel: "z" } }
    Component { id: mark; OmbrelMark { size: 34 } }
    Component { id: header; SectionHeader { text: "x" } }
    Component { id: loader; OmbrelLoader { label: "x" } }
    Component { id: text; OmbrelText { textStyle: "headlineSmall"; text: "x" } }
    Component { id: icon; MaterialIcon { name: "star" } }
    Component { id: fa; FaIcon { codePoint: 0xF1D8 } }
    Component { id: glyph; XrayGlyph {} }

    function cleanupTestCase() { ThemeController.setTheme("System") }

    function test_makes_data() {
        const rows = []
        const all = { filled, outlined, textButton, chip, toggle, field, divider, appBar, snack, sheet,
                      card, stateView, mark, header, loader, text, icon, fa, glyph }
        for (const theme of ["Light", "Dark"])
            for (const name in all)
                rows.push({ tag: name + " " + theme, component: all[name], theme: theme })
        return rows
    }
    function test_makes(data) {
        ThemeController.setTheme(data.theme)
        const object = createTemporaryObject(data.component, testCase)
        verify(object !== null, data.tag)
    }

    Component { id: tapSpy; SignalSpy { signalName: "tapped" } }

    // Mouse, keyboard and a screen reader's press all tap a tappable card, and none taps
    // an inert one.
    function test_cardTapsOnlyWhenTappable() {
        const inert = createTemporaryObject(card, testCase)
        const inertTaps = createTemporaryObject(tapSpy, testCase, { target: inert })
        verify(!inert.tappable)
        mouseClick(inert)
        inert.forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(inertTaps.count, 0)

        const live = createTemporaryObject(card, testCase, { tappable: true })
        const taps = createTemporaryObject(tapSpy, testCase, { target: live })
        mouseClick(live)
        compare(taps.count, 1)
        live.forceActiveFocus()
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Space)
        compare(taps.count, 3)
    }

    function test_stateViewActionNeedsLabel_data() {
        return [
            { tag: "label", label: "Retry", shown: true },
            { tag: "no label", label: "", shown: false }
        ]
    }
    function test_stateViewActionNeedsLabel(data) {
        const view = createTemporaryObject(stateView, testCase, { actionLabel: data.label })
        const button = findChild(view, "stateAction")
        compare(button.visible, data.shown)
        if (!data.shown)
            return
        const triggered = createTemporaryObject(tapSpy, testCase, { target: view, signalName: "actionTriggered" })
        mouseClick(button)
        compare(triggered.count, 1)
    }

    Component {
        id: scrollPage
        ScrollPage {
            width: 300
            height: 200
            contentHeight: 1000
            Rectangle { width: 300; height: 1000; color: "gray" }
        }
    }

    function test_scrollPageKeys_data() {
        return [
            { tag: "down", key: Qt.Key_Down, from: 0, to: 48 },
            { tag: "up", key: Qt.Key_Up, from: 100, to: 52 },
            { tag: "up at top", key: Qt.Key_Up, from: 0, to: 0 },
            { tag: "page down", key: Qt.Key_PageDown, from: 0, to: 180 },
            { tag: "page up", key: Qt.Key_PageUp, from: 500, to: 320 },
            { tag: "end", key: Qt.Key_End, from: 0, to: 800 },
            { tag: "home", key: Qt.Key_Home, from: 700, to: 0 },
            { tag: "page down at end", key: Qt.Key_PageDown, from: 790, to: 800 }
        ]
    }
    function test_scrollPageKeys(data) {
        const page = createTemporaryObject(scrollPage, testCase)
        page.contentY = data.from
        page.forceActiveFocus()
        keyClick(data.key)
        compare(page.contentY, data.to)
    }

    function test_scrollPageWheel() {
        const page = createTemporaryObject(scrollPage, testCase)
        mouseWheel(page, 150, 100, 0, -120)
        tryVerify(() => page.contentY > 0)
    }
}

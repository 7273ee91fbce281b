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
    Component { id: stateView; OmbrelStateView { title: "x"; message: "y"; actionLabel: "z"; action: function() {} } }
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

    function test_cardTapsOnlyWithAction() {
        let taps = 0
        const inert = createTemporaryObject(card, testCase)
        verify(!inert.tappable)
        mouseClick(inert)
        const live = createTemporaryObject(card, testCase, { tapAction: function() { ++taps } })
        verify(live.tappable)
        mouseClick(live)
        compare(taps, 1)
    }

    function test_stateViewActionNeedsLabelAndAction_data() {
        return [
            { tag: "both", label: "Retry", action: true, shown: true },
            { tag: "label only", label: "Retry", action: false, shown: false },
            { tag: "action only", label: "", action: true, shown: false }
        ]
    }
    function test_stateViewActionNeedsLabelAndAction(data) {
        const view = createTemporaryObject(stateView, testCase, {
            actionLabel: data.label, action: data.action ? function() {} : null })
        compare(findChild(view, "stateAction").visible, data.shown)
    }
}

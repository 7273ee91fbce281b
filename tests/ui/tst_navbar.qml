import QtQuick
import QtTest
import Ombrel

// The unread badge writes its count in the digits of the language, like the texts around it.
TestCase {
    id: testCase
    name: "NavBar"
    width: 420
    height: 200
    when: windowShown
    visible: true

    Component { id: barComponent; NavBar { width: 420; currentIndex: 0 } }

    function cleanup() { LocaleController.setLocale("en") }

    function test_badgeDigitsFollowTheLanguage_data() {
        return [
            { tag: "English", code: "en", unread: 12, shown: "12" },
            { tag: "Persian", code: "fa", unread: 12, shown: "\u06F1\u06F2" },
            { tag: "Arabic", code: "ar", unread: 7, shown: "\u0667" },
            { tag: "Urdu", code: "ur", unread: 3, shown: "3" },
            { tag: "Russian", code: "ru", unread: 40, shown: "40" }
        ]
    }
    function test_badgeDigitsFollowTheLanguage(data) {
        const bar = createTemporaryObject(barComponent, testCase, { unread: data.unread })
        const badgeText = findChild(findChild(bar, "tab3"), "badgeText")
        LocaleController.setLocale(data.code)
        compare(badgeText.text, data.shown)
        // A switch back rewrites the shown count at once.
        LocaleController.setLocale("en")
        compare(badgeText.text, String(data.unread))
    }
}

import QtQuick
import QtTest
import Ombrel
import OmbrelTest

TestCase {
    name: "Theme"

    property bool systemWas

    function initTestCase() { systemWas = Theme.systemDark }
    function cleanupTestCase() {
        Theme.systemDark = systemWas
        ThemeController.setTheme("System")
    }

    function test_followsModeAndSystem_data() {
        return [
            { tag: "dark on a light desktop", mode: "Dark", system: false, dark: true,
              page: "#0f1115", text: "#b8c0cc", good: "#dfff6d", stored: "Dark" },
            { tag: "light on a dark desktop", mode: "Light", system: true, dark: false,
              page: "#f4f6f9", text: "#5a6473", good: "#5e7e1c", stored: "Light" },
            { tag: "system, dark desktop", mode: "System", system: true, dark: true,
              page: "#0f1115", text: "#b8c0cc", good: "#dfff6d", stored: "" },
            { tag: "system, light desktop", mode: "System", system: false, dark: false,
              page: "#f4f6f9", text: "#5a6473", good: "#5e7e1c", stored: "" }
        ]
    }
    function test_followsModeAndSystem(data) {
        Theme.systemDark = data.system
        ThemeController.setTheme(data.mode)
        compare(ThemeController.choice, data.mode)
        compare(TestPrefs.stringValue("selectedThemes"), data.stored)
        compare(Theme.dark, data.dark)
        verify(Qt.colorEqual(Theme.pageBackground, data.page), Theme.pageBackground + " " + Theme.dark + " " + ThemeController.choice)
        verify(Qt.colorEqual(Theme.secondaryText, data.text))
        verify(Qt.colorEqual(Theme.status.good, data.good))
    }

    // In System mode a change of the desktop's preference is followed at once.
    function test_systemChangeFollowedWhileRunning() {
        ThemeController.setTheme("System")
        Theme.systemDark = false
        compare(Theme.dark, false)
        Theme.systemDark = true
        compare(Theme.dark, true)
        ThemeController.setTheme("Light")
        Theme.systemDark = false
        Theme.systemDark = true
        compare(Theme.dark, false)
    }
}

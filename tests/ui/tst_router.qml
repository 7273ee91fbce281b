import QtQuick
import QtTest
import Ombrel

TestCase {
    id: testCase
    name: "Router"
    width: 420
    height: 860
    when: windowShown
    visible: true

    Component { id: routerComponent; Router { width: 420; height: 860; initialRoute: "/HomeScreen" } }

    function cleanup() { LocaleController.setLocale("en") }

    function test_routesThroughNavigation() {
        const router = createTemporaryObject(routerComponent, testCase)
        verify(Navigation.hasNavigator)
        compare(router.currentItem.objectName, "shell")
        verify(Navigation.push("/Onboarding", {}))
        tryCompare(router, "busy", false)
        compare(router.depth, 2)
        compare(router.currentItem.objectName, "onboardingScreen")
        verify(Navigation.pop())
        tryCompare(router, "busy", false)
        compare(router.depth, 1)
        verify(Navigation.replace("/Onboarding"))
        tryCompare(router, "busy", false)
        compare(router.depth, 1)
        compare(router.currentItem.objectName, "onboardingScreen")
        ignoreWarning(/unknown route/)
        verify(!router.replaceRoute("/Nowhere"))
        compare(router.currentItem.objectName, "onboardingScreen")
        router.destroy()
        wait(0)
        verify(!Navigation.hasNavigator)
        verify(!Navigation.replace("/HomeScreen"))
    }

    // The keys reach the page of the selected tab, so it scrolls from the keyboard.
    function test_selectedTabPageHasTheKeys() {
        const router = createTemporaryObject(routerComponent, testCase)
        router.forceActiveFocus()
        const shell = router.currentItem
        tryVerify(() => shell.page(0).activeFocus)
        shell.go(2)
        tryVerify(() => shell.page(2).activeFocus)
        verify(!shell.page(0).activeFocus)
    }

    function test_mirrorsLiveWithLanguage_data() {
        return [
            { tag: "fa", lang: "fa", rtl: true },
            { tag: "ar", lang: "ar", rtl: true },
            { tag: "ur", lang: "ur", rtl: true },
            { tag: "ru", lang: "ru", rtl: false },
            { tag: "en", lang: "en", rtl: false }
        ]
    }
    function test_mirrorsLiveWithLanguage(data) {
        const router = createTemporaryObject(routerComponent, testCase)
        const firstTab = findChild(router.currentItem, "tab0")
        LocaleController.setLocale(data.lang)
        waitForRendering(router)
        compare(router.LayoutMirroring.enabled, data.rtl)
        // The first tab sits at the start of the bar: the right end in right-to-left.
        const x = firstTab.mapToItem(router, 0, 0).x
        compare(x > router.width / 2, data.rtl)
        LocaleController.setLocale("en")
        waitForRendering(router)
        compare(firstTab.mapToItem(router, 0, 0).x < router.width / 2, true)
    }
}

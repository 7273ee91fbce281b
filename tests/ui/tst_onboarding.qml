import QtQuick
import QtTest
import Ombrel
import OmbrelTest

TestCase {
    id: testCase
    name: "Onboarding"
    width: 420
    height: 860
    when: windowShown
    visible: true

    Component { id: screenComponent; OnboardingScreen { width: 420; height: 860 } }
    Component { id: navigatorComponent; QtObject {} }
    SignalSpy { id: replaceSpy; target: Navigation; signalName: "replaceRequested" }

    function makeScreen() {
        TestPrefs.clear()
        LocaleController.setLocale("en")
        Navigation.attach(createTemporaryObject(navigatorComponent, testCase))
        replaceSpy.clear()
        return createTemporaryObject(screenComponent, testCase)
    }

    function test_pageControls_data() {
        return [
            { tag: "page 0", page: 0, skip: "Skip", main: "Continue" },
            { tag: "page 1", page: 1, skip: "Skip", main: "Continue" },
            { tag: "page 2", page: 2, skip: "", main: "Get started" }
        ]
    }
    // The labels and the dots follow the page the view shows.
    function test_pageControls(data) {
        const screen = makeScreen()
        screen.showPage(data.page)
        compare(findChild(screen, "skipButton").text, data.skip)
        compare(findChild(screen, "mainButton").text, data.main)
        for (let i = 0; i < 3; ++i) {
            const dot = findChild(screen, "dot" + i)
            tryCompare(dot, "width", i === data.page ? 22 : 8)
            verify(Qt.colorEqual(dot.color, i === data.page ? Theme.primary : Theme.outline))
        }
        // The top button keeps its place on the last page.
        verify(findChild(screen, "skipButton").width > 0)
    }

    function test_mainButtonWalksThePages() {
        const screen = makeScreen()
        const main = findChild(screen, "mainButton")
        mouseClick(main)
        tryCompare(screen, "currentIndex", 1)
        tryCompare(findChild(screen, "dot1"), "width", 22)
        mouseClick(main)
        tryCompare(screen, "currentIndex", 2)
        compare(main.text, "Get started")
        compare(replaceSpy.count, 0)
        mouseClick(main)
        replaceSpy.wait()
        compare(replaceSpy.signalArguments[0][0], "/HomeScreen")
        verify(TestPrefs.boolValue("ombrel_onboarding_done"))
    }

    function test_swipeSettlesOnNextPage() {
        const screen = makeScreen()
        const pager = findChild(screen, "pager")
        mouseDrag(pager, pager.width - 20, pager.height / 2, -pager.width * 0.7, 0)
        tryCompare(screen, "currentIndex", 1)
        compare(findChild(screen, "skipButton").text, "Skip")
    }

    function test_topButtonFinishes_data() {
        return [
            { tag: "skip on page 0", page: 0 },
            { tag: "blank button on page 2", page: 2 }
        ]
    }
    function test_topButtonFinishes(data) {
        const screen = makeScreen()
        screen.showPage(data.page)
        verify(!TestPrefs.boolValue("ombrel_onboarding_done"))
        const skip = findChild(screen, "skipButton")
        mouseClick(skip)
        // A second click while the flag is being stored does not open the home screen twice.
        mouseClick(skip)
        replaceSpy.wait()
        compare(replaceSpy.signalArguments[0][0], "/HomeScreen")
        verify(TestPrefs.boolValue("ombrel_onboarding_done"))
        wait(0)
        compare(replaceSpy.count, 1)
        compare(screen.currentIndex, data.page)
    }
}

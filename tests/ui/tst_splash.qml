import QtQuick
import QtTest
import Ombrel

TestCase {
    id: testCase
    name: "Splash"
    width: 420
    height: 860
    when: windowShown
    visible: true

    Component {
        id: bootComponent
        QtObject {
            property string nextRoute: ""
            property bool failed: false
            property bool forceUpdate: false
            property int starts: 0
            property int retries: 0
            property int offline: 0
            function start() { ++starts }
            function retry() { ++retries; failed = false }
            function continueOffline() { ++offline; nextRoute = "/HomeScreen" }
        }
    }
    Component { id: splashComponent; SplashScreen { width: 420; height: 860 } }
    Component { id: hostComponent; Item { width: 420; height: 860 } }
    Component { id: navigatorComponent; QtObject {} }

    SignalSpy { id: replaceSpy; target: Navigation; signalName: "replaceRequested" }

    property QtObject boot
    property Item host

    function makeSplash() {
        boot = createTemporaryObject(bootComponent, testCase)
        host = createTemporaryObject(hostComponent, testCase)
        Navigation.attach(createTemporaryObject(navigatorComponent, testCase))
        replaceSpy.clear()
        return createTemporaryObject(splashComponent, host, { boot: boot, watchHost: host })
    }

    function test_startsAfterFirstFrameOnce() {
        const splash = makeSplash()
        tryCompare(boot, "starts", 1)
        wait(0)
        compare(boot.starts, 1)
        verify(findChild(splash, "splashLoader").visible)
        verify(!findChild(splash, "failurePanel").visible)
    }

    function test_replacesWithNamedRoute_data() {
        return [
            { tag: "home", route: "/HomeScreen" },
            { tag: "onboarding", route: "/Onboarding" }
        ]
    }
    function test_replacesWithNamedRoute(data) {
        makeSplash()
        // Even a boot that ends before the first frame leads on.
        boot.nextRoute = data.route
        compare(replaceSpy.count, 1)
        compare(replaceSpy.signalArguments[0][0], data.route)
    }

    function test_failurePanelRetry() {
        const splash = makeSplash()
        boot.failed = true
        const panel = findChild(splash, "failurePanel")
        verify(panel.visible)
        verify(!findChild(splash, "splashLoader").visible)
        mouseClick(findChild(splash, "retryButton"))
        compare(boot.retries, 1)
        verify(!panel.visible)
        verify(findChild(splash, "splashLoader").visible)
        compare(replaceSpy.count, 0)
    }

    function test_failurePanelContinueAnyway() {
        const splash = makeSplash()
        boot.failed = true
        mouseClick(findChild(splash, "continueButton"))
        compare(boot.offline, 1)
        compare(replaceSpy.count, 1)
        compare(replaceSpy.signalArguments[0][0], "/HomeScreen")
    }

    // The watches outlive the splash: a forced update announced after the splash is gone
    // still opens the dialog, above whatever is shown; only Exit leaves it.
    function test_forcedUpdateAfterSplashIsGone() {
        const splash = makeSplash()
        compare(BootWatch.boot, boot)
        boot.nextRoute = "/HomeScreen"
        splash.destroy()
        wait(0)
        BootWatch.quitOnExit = false
        boot.forceUpdate = true
        const dialog = BootWatch.dialog
        verify(dialog !== null)
        tryCompare(dialog, "opened", true)
        const exitSpy = signalSpyComponent.createObject(testCase, { target: dialog, signalName: "exitRequested" })
        keyClick(Qt.Key_Escape)
        mouseClick(testCase, 5, 5)
        verify(dialog.visible)
        mouseClick(findChild(dialog.contentItem, "exitButton"))
        compare(exitSpy.count, 1)
        exitSpy.destroy()
    }

    Component { id: signalSpyComponent; SignalSpy {} }
}

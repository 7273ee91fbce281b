import QtQuick
import QtTest
import Ombrel
import Ombrel.Samples

// The V2Ray tab's states: loader, list, error with Retry, and the empty view.
TestCase {
    id: testCase
    name: "V2rayScreen"
    width: 420
    height: 800
    visible: true
    when: windowShown

    Component {
        id: screenComponent
        V2rayScreen { width: testCase.width; height: testCase.height }
    }

    function initTestCase() {
        CatalogueSamples.ensureServices()
    }

    function emptyList() {
        CatalogueSamples.failFetches(false)
        CatalogueSamples.hold(false)
        CatalogueSamples.serveV2ray([{ items: [], hasMore: false }])
        V2rayController.startReload()
        tryCompare(V2rayController.items, "count", 0)
        tryCompare(V2rayController, "loading", false)
    }

    // Unreachable service: loader, then the error view; Retry shows the loader again and
    // then the list.
    function test_errorThenRetry() {
        emptyList()
        CatalogueSamples.failFetches(true)
        CatalogueSamples.hold(true)
        const screen = createTemporaryObject(screenComponent, testCase)
        V2rayController.startReload()
        compare(screen.mode, "loader")
        verify(findChild(screen, "listLoader").visible)
        CatalogueSamples.release()
        tryCompare(screen, "mode", "error")
        const error = findChild(screen, "errorView")
        verify(error.visible)
        compare(error.title, Tr.t("v2ray.loadError"))
        compare(error.actionLabel, Tr.t("boot.retry"))

        CatalogueSamples.failFetches(false)
        CatalogueSamples.serveV2ray([{ items: [{ id: 1, link: "vless://u@h.example:443", percent: 50 }],
                                       hasMore: false }])
        CatalogueSamples.hold(true)
        mouseClick(findChild(error, "stateAction"))
        compare(screen.mode, "loader")
        CatalogueSamples.release()
        tryCompare(screen, "mode", "list")
        tryCompare(screen.list, "count", 1)
    }

    // An empty first page: the empty view without a retry button.
    function test_emptyPage() {
        emptyList()
        const screen = createTemporaryObject(screenComponent, testCase)
        compare(screen.mode, "empty")
        const empty = findChild(screen, "emptyView")
        verify(empty.visible)
        compare(empty.title, Tr.t("v2ray.emptyTitle"))
        compare(empty.actionLabel, "")
    }

    // Refresh reloads page 1 and keeps the cards on screen while it runs.
    function test_refreshKeepsList() {
        emptyList()
        CatalogueSamples.serveV2ray([{ items: [{ id: 1, link: "vless://u@h.example:443", percent: 50 },
                                               { id: 2, link: "hysteria2://p@h.example:443", percent: 70 }],
                                       hasMore: false }])
        V2rayController.startReload()
        const screen = createTemporaryObject(screenComponent, testCase)
        tryCompare(screen.list, "count", 2)
        CatalogueSamples.clearFetched()
        CatalogueSamples.hold(true)
        mouseClick(findChild(screen, "refreshButton"))
        compare(CatalogueSamples.fetched(), ["v2ray:1"])
        compare(screen.mode, "list")
        CatalogueSamples.release()
        tryCompare(V2rayController, "loading", false)
    }
}

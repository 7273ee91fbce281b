import QtQuick
import QtTest
import Ombrel
import Ombrel.Samples

// The proxy list view: its loader, error and list states, the order of its rows, the
// spinner row while a page loads, paging on scroll only, and which list loads when.
TestCase {
    id: testCase
    name: "ServersList"
    width: 420
    height: 700
    visible: true
    when: windowShown

    function proxies(from, count) {
        const items = []
        for (let i = 0; i < count; ++i)
            items.push({ id: from + i, address: "127.0.0." + (from + i), port: "1", secret: "dd00",
                         percent: 50 })
        return items
    }

    // Empties the kind's list in the controller, then serves `pages`.
    function resetKind(kind, pages) {
        CatalogueSamples.failFetches(false)
        CatalogueSamples.hold(false)
        CatalogueSamples.serveProxies(kind, [{ items: [], hasMore: false }])
        ProxyController.startReload(kind)
        tryCompare(ProxyController.listModel(kind), "count", 0)
        tryCompare(ProxyController.listModel(kind), "loading", false)
        CatalogueSamples.serveProxies(kind, pages)
        CatalogueSamples.clearFetched()
    }

    Component {
        id: viewComponent
        ServerListView { width: testCase.width; height: testCase.height }
    }

    function initTestCase() {
        CatalogueSamples.ensureServices()
    }

    function test_loaderThenRowsInOrder() {
        resetKind("my", [{ items: proxies(1, 3), hasMore: false }])
        CatalogueSamples.hold(true)
        ProxyController.startReload("my")
        const view = createTemporaryObject(viewComponent, testCase, { kind: "my" })
        compare(view.mode, "loader")
        verify(findChild(view, "listLoader").visible)
        CatalogueSamples.release()
        tryCompare(view, "mode", "list")

        const list = view.list
        const header = list.headerItem
        const best = findChild(header, "bestServerCard")
        const promo = findChild(header, "promoRow")
        const section = findChild(header, "sectionHeader")
        verify(best.visible && section.visible)
        verify(best.y < section.y)
        // Nothing spins (and keeps the window redrawing) while no run is going.
        verify(!findChild(best, "runSpinner").spinning)
        // Without a home promotion the section header is the second row.
        verify(!promo.visible)
        compare(section.text, Tr.t("servers.my"))
        // Newest first without dates: by descending id.
        tryCompare(list, "count", 3)
        const ids = []
        for (let i = 0; i < 3; ++i)
            ids.push(list.itemAtIndex(i).proxyId)
        compare(ids, [3, 2, 1])
        verify(list.itemAtIndex(0).y >= header.y + header.height - 1)
        verify(!findChild(list.footerItem, "spinnerRow") || !view.loadingMore)
    }

    function test_errorShownOnlyWhenEmpty() {
        resetKind("my", [])
        CatalogueSamples.failFetches(true)
        const view = createTemporaryObject(viewComponent, testCase, { kind: "my" })
        ProxyController.startReload("my")
        tryCompare(view, "mode", "error")
        compare(findChild(view, "listError").text, "Could not load the profile list. Check your connection.")

        // With a list on screen a failed reload is invisible.
        CatalogueSamples.failFetches(false)
        CatalogueSamples.serveProxies("my", [{ items: proxies(1, 2), hasMore: false }])
        view.reload()
        tryCompare(view, "mode", "list")
        CatalogueSamples.failFetches(true)
        view.reload()
        tryCompare(ProxyController.listModel("my"), "loading", false)
        compare(view.mode, "list")
        CatalogueSamples.failFetches(false)
    }

    // The switch loads a kind once; refresh reloads only the kind on screen.
    function test_kindSwitchAndRefresh() {
        resetKind("our", [{ items: proxies(50, 2), hasMore: false }])
        resetKind("my", [{ items: proxies(1, 2), hasMore: false }])
        ProxyController.startLoad("my")
        tryCompare(ProxyController.listModel("my"), "count", 2)
        CatalogueSamples.clearFetched()

        const view = createTemporaryObject(viewComponent, testCase, { kind: "my" })
        compare(CatalogueSamples.fetched(), [])
        view.kind = "our"
        tryCompare(view, "mode", "list")
        tryCompare(ProxyController.listModel("our"), "count", 2)
        compare(CatalogueSamples.fetched(), ["our:1"])
        view.kind = "my"
        view.kind = "our"
        compare(CatalogueSamples.fetched(), ["our:1"])
        compare(findChild(view.list.headerItem, "sectionHeader").text, Tr.t("servers.community"))

        view.reload()
        tryCompare(ProxyController.listModel("our"), "loading", false)
        compare(CatalogueSamples.fetched(), ["our:1", "our:1"])
    }

    // A list that fits asks for nothing more; scrolling near the end asks for the next
    // page, and the spinner row shows until it is merged.
    function test_pagingOnScrollOnly() {
        resetKind("my", [{ items: proxies(1, 1), hasMore: true }, { items: proxies(100, 1), hasMore: false }])
        const view = createTemporaryObject(viewComponent, testCase, { kind: "my" })
        tryCompare(view.list, "count", 1)
        wait(0)
        compare(CatalogueSamples.fetched(), ["my:1"])

        resetKind("my", [{ items: proxies(1, 20), hasMore: true }, { items: proxies(100, 5), hasMore: false }])
        ProxyController.startReload("my")
        tryCompare(view.list, "count", 20)
        compare(CatalogueSamples.fetched(), ["my:1"])

        // A small drag far from the end asks for nothing; wheeling to the end does.
        mouseDrag(view.list, 200, 400, 0, -60)
        tryCompare(view.list, "moving", false)
        compare(CatalogueSamples.fetched(), ["my:1"])
        CatalogueSamples.hold(true)
        for (let i = 0; i < 400 && CatalogueSamples.fetched().length < 2; ++i) {
            mouseWheel(view.list, 200, 300, 0, -240)
            wait(5)
        }
        tryVerify(() => CatalogueSamples.fetched().indexOf("my:2") >= 0)
        verify(view.loadingMore)
        const spinner = view.list.footerItem
        verify(spinner.height > 16)
        CatalogueSamples.release()
        tryCompare(view.list, "count", 25)
        verify(!view.loadingMore)
        compare(view.list.footerItem.height, 16)
    }

    // The list is keyed: re-sorting moves the cards, it does not make new ones.
    function test_cardsKeepStateWhenResorted() {
        resetKind("my", [{ items: [
            { id: 1, address: "127.0.0.1", port: "1", secret: "dd00", percent: 90 },
            { id: 2, address: "127.0.0.2", port: "1", secret: "dd00", percent: 10 },
            { id: 3, address: "127.0.0.3", port: "1", secret: "dd00", percent: 50 }], hasMore: false }])
        ProxyController.sort = 2
        // Tall enough to hold every card at once.
        const view = createTemporaryObject(viewComponent, testCase, { kind: "my", height: 1600 })
        tryCompare(view.list, "count", 3)
        tryVerify(() => view.list.itemAtIndex(2) !== null)
        const before = {}
        for (let i = 0; i < 3; ++i)
            before[view.list.itemAtIndex(i).proxyId] = view.list.itemAtIndex(i).logic
        ProxyController.sort = 0
        view.list.forceLayout()
        tryVerify(() => view.list.itemAtIndex(2) !== null)
        const order = []
        for (let i = 0; i < 3; ++i) {
            const card = view.list.itemAtIndex(i)
            order.push(card.proxyId)
            verify(card.logic === before[card.proxyId])
        }
        compare(order, [1, 3, 2])
        ProxyController.sort = 2
    }

    Component {
        id: screenComponent
        ServersScreen { width: testCase.width; height: testCase.height }
    }

    // The update banner follows the interface language; an empty text shows no banner.
    function test_updateBanner_data() {
        return [
            { tag: "persian", locale: "fa", en: "New version", fa: "نسخه تازه", shown: "نسخه تازه" },
            { tag: "english", locale: "en", en: " New version ", fa: "نسخه تازه", shown: "New version" },
            { tag: "empty persian text", locale: "fa", en: "New version", fa: "  ", shown: "" },
            { tag: "no update", locale: "en", en: "", fa: "", shown: "", has: false }
        ]
    }
    function test_updateBanner(data) {
        resetKind("my", [])
        CatalogueSamples.setUpdate(data.has !== false, data.en, data.fa)
        LocaleController.setLocale(data.locale)
        const screen = createTemporaryObject(screenComponent, testCase)
        wait(0)
        const banner = findChild(screen, "updateBanner")
        compare(banner.visible, data.shown !== "")
        if (data.shown !== "") {
            compare(findChild(banner, "updateText").text, data.shown)
            mouseClick(findChild(banner, "closeBanner"))
            verify(!banner.visible)
        }
        LocaleController.setLocale("en")
        CatalogueSamples.setUpdate(false, "", "")
    }

    // With a home promotion the promotion card is the second row, before the section header.
    function test_promotionRow() {
        resetKind("my", [{ items: proxies(1, 2), hasMore: false }])
        CatalogueSamples.setHomePromotion(true)
        const view = createTemporaryObject(viewComponent, testCase, { kind: "my" })
        tryCompare(view.list, "count", 2)
        const header = view.list.headerItem
        const best = findChild(header, "bestServerCard")
        const promo = findChild(header, "promoRow")
        const section = findChild(header, "sectionHeader")
        verify(promo.visible)
        verify(promo.item !== null)
        verify(best.y < promo.y && promo.y < section.y)
        CatalogueSamples.setHomePromotion(false)
        verify(!promo.visible)
    }

    // The carousel moves on by itself only while it is inside the list's viewport.
    function test_promotionAdvancesOnlyOnScreen() {
        resetKind("my", [{ items: proxies(1, 12), hasMore: false }])
        CatalogueSamples.setHomePromotion(true, 3)
        const view = createTemporaryObject(viewComponent, testCase, { kind: "my" })
        tryCompare(view.list, "count", 12)
        const card = findChild(view.list.headerItem, "promoRow").item
        compare(card.slideCount, 3)
        verify(card.autoAdvancing)
        view.list.contentY = view.list.headerItem.y + view.list.headerItem.height + 600
        verify(!card.inView)
        verify(!card.autoAdvancing)
        view.list.positionViewAtBeginning()
        tryVerify(() => card.autoAdvancing)
        CatalogueSamples.setHomePromotion(false)
    }
}

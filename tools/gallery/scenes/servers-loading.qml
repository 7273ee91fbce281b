import QtQuick
import Ombrel
import Ombrel.Samples

// The Servers tab while the first page of the community list loads.
Item {
    width: 420
    height: 860

    Component.onCompleted: {
        CatalogueSamples.ensureServices()
        CatalogueSamples.failFetches(false)
        CatalogueSamples.serveProxies("our", [{ hasMore: false, items: [] }])
        // Earlier scenes leave a loaded list behind, which the screen would show at once:
        // empty it first, then hold the screen's own first fetch.
        CatalogueSamples.hold(false)
        ProxyController.startReload("our")
        CatalogueSamples.hold(true)
        loader.active = true
    }
    // Later scenes must not inherit the held fetches.
    Component.onDestruction: CatalogueSamples.release()

    Loader {
        id: loader
        active: false
        anchors.fill: parent
        sourceComponent: ServersScreen { kind: "our" }
    }
}

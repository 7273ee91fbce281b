import QtQuick
import Ombrel
import Ombrel.Samples

// The Xray tab when the first page failed: the error view with Retry.
Item {
    width: 420
    height: 860

    Component.onCompleted: {
        CatalogueSamples.ensureServices()
        // Empty the list first: the error view shows only when there is nothing to list.
        CatalogueSamples.serveV2ray([{ hasMore: false, items: [] }])
        V2rayController.startReload()
        CatalogueSamples.failFetches(true)
        V2rayController.startReload()
        loader.active = true
    }

    Loader {
        id: loader
        active: false
        anchors.fill: parent
        sourceComponent: V2rayScreen {}
    }
}

import QtQuick
import Ombrel
import Ombrel.Samples

// The Xray tab when the service has no configurations yet.
Item {
    width: 420
    height: 860

    Component.onCompleted: {
        CatalogueSamples.ensureServices()
        CatalogueSamples.failFetches(false)
        CatalogueSamples.serveV2ray([{ hasMore: false, items: [] }])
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

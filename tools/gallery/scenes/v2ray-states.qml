import QtQuick
import Ombrel

// The Xray tab when the first page failed (with Retry); set `empty` for the empty view.
Item {
    width: 420
    height: 860
    property bool empty: false

    Component.onCompleted: {
        CatalogueSamples.ensureServices()
        CatalogueSamples.serveV2ray([{ hasMore: false, items: [] }])
        CatalogueSamples.failFetches(!empty)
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

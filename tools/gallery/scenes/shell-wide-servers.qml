import QtQuick
import Ombrel
import Ombrel.Samples

// A wide window: the navigation rail on the leading edge beside the Servers tab, whose
// header and cards keep one readable column in the middle.
Item {
    width: 1280
    height: 800

    Component.onCompleted: {
        CatalogueSamples.ensureServices()
        CatalogueSamples.recordSamples("127.0.0.1", "1", [85, 92, 120, -1, 88, 240, 610, 90])
        CatalogueSamples.recordSamples("127.0.0.2", "2", [-1, 950, -1])
        CatalogueSamples.serveProxies("my", [{ hasMore: true, items: [
            { id: 3, address: "127.0.0.1", port: "1", secret: "ee0123456789abcdef0123456789abcdef", percent: 92 },
            { id: 2, address: "proxy-frankfurt-01.example.net", port: "443", secret: "dd7f3a", percent: 55 },
            { id: 1, address: "127.0.0.2", port: "2", secret: "a1b2c3d4e5f6a7b8c9d0", percent: 12 }
        ] }])
        ProxyController.startReload("my")
        loader.active = true
    }

    Loader {
        id: loader
        active: false
        anchors.fill: parent
        sourceComponent: OmbrelShell { unread: 3 }
    }
}

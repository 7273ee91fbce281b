import QtQuick
import Ombrel
import Ombrel.Samples

// The Xray tab with one configuration whose link is too long for a QR code: its card
// offers Copy only.
Item {
    width: 420
    height: 520

    Component.onCompleted: {
        CatalogueSamples.ensureServices()
        CatalogueSamples.failFetches(false)
        CatalogueSamples.serveV2ray([{ hasMore: false, items: [
            { id: 21, link: "trojan://pw@tr.example.com:443?security=tls&type=ws&path=%2F" + "a".repeat(2600) + "#NL-Amsterdam",
              percent: 72, country: "NL" }
        ] }])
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

import QtQuick
import Ombrel
import Ombrel.Samples

// The Xray tab with configurations of several kinds: a TCP link with a country, a UDP
// link, a JSON configuration and a link too long for a QR code.
Item {
    width: 420
    height: 860

    Component.onCompleted: {
        CatalogueSamples.ensureServices()
        CatalogueSamples.failFetches(false)
        CatalogueSamples.recordSamples("127.0.0.1", "1", [70, 80, 95, 60])
        CatalogueSamples.serveV2ray([{ hasMore: false, items: [
            { id: 4, link: "vless://uuid@127.0.0.1:1?type=ws&security=tls#DE-Frankfurt", percent: 88, country: "DE" },
            { id: 3, link: "hysteria2://pass@hy.example.org:8443#Finland", percent: 61 },
            { id: 2, link: "trojan://pw@tr.example.com:443?security=tls#" + "x".repeat(2600), percent: 20 },
            { id: 1, link: "{\"outbounds\":[{\"protocol\":\"vmess\",\"settings\":{\"vnext\":[{\"address\":\"vm.example\",\"port\":443}]}}]}", percent: 45 }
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

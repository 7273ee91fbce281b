import QtQuick
import Ombrel
import Ombrel.Samples

// The best-server card in its three looks: before a run, during a run, and with a pick
// (taken from the probe history, as the live probes are refused).
Item {
    width: 420
    height: 860

    Component.onCompleted: {
        CatalogueSamples.ensureServices()
        CatalogueSamples.failFetches(false)
        CatalogueSamples.recordSamples("127.0.0.1", "1", [120, 140, 130, 110, 150])
        CatalogueSamples.serveProxies("my", [{ hasMore: false, items: [
            { id: 7, address: "127.0.0.1", port: "1", secret: "dd00", percent: 80 }
        ] }])
        CatalogueSamples.serveProxies("our", [{ hasMore: false, items: [
            { id: 8, address: "127.0.1.1", port: "443", secret: "dd00", percent: 40 },
            { id: 9, address: "127.0.1.2", port: "443", secret: "dd00", percent: 40 }
        ] }])
        ProxyController.startReload("my")
        ProxyController.startReload("our")
        column.visible = true
    }
    // Later scenes must not inherit the waiting probes.
    Component.onDestruction: CatalogueSamples.release()

    Column {
        id: column
        visible: false
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 16

        BestServerCard { width: parent.width; servers: ProxyController.listModel("our") }
        BestServerCard {
            id: during
            width: parent.width
            servers: ProxyController.listModel("our")
            // Loopback addresses refuse at once, so the run would end before the picture is
            // taken: its probes wait instead.
            Component.onCompleted: {
                CatalogueSamples.holdProbes(during.run)
                Qt.callLater(() => during.run.run())
            }
        }
        BestServerCard {
            width: parent.width
            servers: ProxyController.listModel("my")
            Timer { interval: 50; running: true; onTriggered: parent.run.run() }
        }
    }
}

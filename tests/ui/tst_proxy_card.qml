import QtQuick
import QtTest
import Ombrel
import Ombrel.Samples

// The proxy and V2Ray cards as the user sees them: truncation, accent, chips and the
// action row.
TestCase {
    id: testCase
    name: "Cards"
    width: 420
    height: 800
    visible: true
    when: windowShown

    property var actions: []

    Component {
        id: proxyCard
        ProxyCard {
            width: 388
            kind: "our"
            port: "443"
            secret: "ee" + "0123456789abcdef0123456789abcdef"
            onActionRequested: (kind, link) => testCase.actions.push([kind, link])
        }
    }
    Component {
        id: v2rayCard
        V2rayCard {
            width: 388
            onActionRequested: (kind, link) => testCase.actions.push([kind, link])
        }
    }

    function initTestCase() {
        CatalogueSamples.ensureServices()
    }

    function test_addressTruncation_data() {
        return [
            { tag: "22 whole", address: "a".repeat(22), shown: "a".repeat(22) },
            { tag: "23 cut", address: "a".repeat(23), shown: "a".repeat(21) + "\u2026" }
        ]
    }
    function test_addressTruncation(data) {
        const card = createTemporaryObject(proxyCard, testCase, { address: data.address, proxyId: 1 })
        compare(findChild(card, "address").text, data.shown)
        // The secret (34 characters) is cut to 17 and an ellipsis.
        compare(findChild(card, "secret").text, "ee0123456789abcde\u2026")
    }

    function test_accent_data() {
        return [
            { tag: "70", percent: 70, color: Theme.lime },
            { tag: "69", percent: 69, color: Theme.peach },
            { tag: "35", percent: 35, color: Theme.peach },
            { tag: "34", percent: 34, color: Theme.red }
        ]
    }
    function test_accent(data) {
        const card = createTemporaryObject(proxyCard, testCase,
                                           { address: "127.0.0.1", percent: data.percent })
        verify(Qt.colorEqual(card.accent, data.color))
    }

    // Every action goes to the screen's callback with the tg://proxy link.
    function test_actions() {
        const card = createTemporaryObject(proxyCard, testCase, { address: "p.example", proxyId: 3,
                                           link: "tg://proxy?server=p.example&port=443&secret=x" })
        actions = []
        for (const name of ["launchButton", "copyButton", "qrButton"])
            mouseClick(findChild(card, name))
        compare(actions.map(a => a[0]), ["launch", "copy", "qr"])
        compare(actions[0][1], "tg://proxy?server=p.example&port=443&secret=x")
    }

    function test_v2rayChips_data() {
        return [
            { tag: "tcp", host: "h.example", udp: false, ping: true, udpChip: false },
            { tag: "udp", host: "h.example", udp: true, ping: false, udpChip: true },
            { tag: "no host", host: "", udp: false, ping: false, udpChip: false }
        ]
    }
    function test_v2rayChips(data) {
        const card = createTemporaryObject(v2rayCard, testCase, {
            configId: 1, link: "vless://u@" + data.host + ":443", host: data.host, port: "443", udp: data.udp,
            typeLabel: "tcp", badgeLabel: "VLESS" })
        compare(findChild(card, "pingChip").visible, data.ping)
        compare(findChild(card, "udpChip").visible, data.udpChip)
        verify(findChild(card, "countryChip").visible)
        compare(findChild(card, "countryChip").text, "\u{1F310} " + Tr.t("v2ray.global"))
        verify(!findChild(card, "stabilityStrip").visible)
    }

    // A link too long for a QR code offers only Copy, across the full width.
    function test_v2rayLongLinkOnlyCopy() {
        const link = "vless://u@h.example:443#" + "x".repeat(2600)
        const card = createTemporaryObject(v2rayCard, testCase,
                                           { configId: 2, link: link, host: "h.example", port: "443" })
        const copy = findChild(card, "copyButton")
        verify(!findChild(card, "qrButton").visible)
        tryVerify(() => copy.width > 300)
        actions = []
        mouseClick(copy)
        compare(actions, [["copy", link]])
    }
}

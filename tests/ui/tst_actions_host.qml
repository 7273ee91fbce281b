import QtQuick
import QtTest
import Ombrel

// The action host turns each request of the profile actions into what the user sees, and
// the share sheet's choices go back to the service.
Item {
    id: root
    width: 420
    height: 860

    // Stands in for AdsService: the same signals, and records what the sheet asks of it.
    QtObject {
        id: fakeService
        property var calls: []
        signal snackBarRequested(QtObject context, string key)
        signal dialogRequested(QtObject context, string kind, string url)
        signal qrRequested(QtObject context, string url)
        signal shareRequested(QtObject context, string text)
        function telegramNotFoundBody(url) { return "BODY\n\n" + url }
        function shareVia(context, channel, text) { calls.push({ context: context, channel: channel, text: text }) }
    }

    QtObject {
        id: fakePromotions
        property var closed: []
        property var opened: []
        signal noticeRequested(QtObject context, var ad)
        function noticeClosed(id) { closed.push(id) }
        function openNotice(context, id) { opened.push(id) }
    }

    Item { id: card; objectName: "card" }

    Component {
        id: hostComponent
        ActionHost {
            anchors.fill: parent
            service: fakeService
            promotions: fakePromotions
        }
    }

    TestCase {
        name: "ActionHost"
        when: windowShown

        property var host: null

        function init() {
            fakeService.calls = []
            fakePromotions.closed = []
            fakePromotions.opened = []
            host = createTemporaryObject(hostComponent, root)
            verify(host)
        }

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = findByName(kids[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_snackBarShowsTheTranslatedKey() {
            fakeService.snackBarRequested(card, "card.copied")
            tryCompare(host.snackBar, "opened", true)
            compare(host.snackBar.message, Tr.t("card.copied"))
        }

        function test_telegramNotFoundDialog() {
            const url = "tg://proxy?server=1.2.3.4&port=443&secret=dd00"
            fakeService.dialogRequested(card, "telegramNotFound", url)
            tryCompare(host.telegramDialog, "opened", true)
            compare(host.telegramDialog.titleText, Tr.t("card.tgNotFound.title"))
            compare(host.telegramDialog.buttonText, Tr.t("common.done"))
            compare(host.telegramDialog.body, "BODY\n\n" + url)
            const button = findByName(host.telegramDialog.contentItem, "dialogButton")
            mouseClick(button)
            tryCompare(host.telegramDialog, "visible", false)
        }

        function test_unknownDialogKindShowsNothing() {
            fakeService.dialogRequested(card, "somethingElse", "https://example.com")
            wait(0)
            verify(!host.telegramDialog.visible)
        }

        function test_qrDialogDrawsTheLinkInThePrimaryColour() {
            fakeService.qrRequested(card, "vless://id@example.com:443#x")
            tryCompare(host.qrDialog, "opened", true)
            compare(host.qrDialog.code.text, "vless://id@example.com:443#x")
            verify(Qt.colorEqual(host.qrDialog.code.finderColor, Theme.primary))
            compare(host.qrDialog.code.width, 240)
            compare(host.qrDialog.code.height, 240)
            compare(host.qrDialog.titleText, Tr.t("card.qr.title"))
            compare(host.qrDialog.buttonText, Tr.t("common.close"))
        }

        function test_shareSheetChoice_data() {
            return [
                { tag: "copy", row: "shareCopy", channel: "copy" },
                { tag: "telegram", row: "shareTelegram", channel: "telegram" },
                { tag: "email", row: "shareEmail", channel: "email" }
            ]
        }
        function test_shareSheetChoice(data) {
            const link = "ss://YWVzOnB3@example.com:8388#name"
            fakeService.shareRequested(card, link)
            tryCompare(host.shareSheet, "opened", true)
            const row = findByName(host.shareSheet.contentItem, data.row)
            verify(row)
            mouseClick(row)
            compare(fakeService.calls.length, 1)
            compare(fakeService.calls[0].channel, data.channel)
            compare(fakeService.calls[0].text, link)
            verify(fakeService.calls[0].context === card)
            tryCompare(host.shareSheet, "visible", false)
        }

        function test_noticeClosedIsReportedOnce() {
            fakePromotions.noticeRequested(card, { id: 7, image: "", description: "", hasLink: false })
            tryCompare(host.noticeDialog, "opened", true)
            // Nothing but the close button.
            verify(!findByName(host.noticeDialog.contentItem, "noticeOpen").visible)
            verify(!findByName(host.noticeDialog.contentItem, "noticeImage").visible)
            verify(!findByName(host.noticeDialog.contentItem, "noticeDescription").visible)
            mouseClick(findByName(host.noticeDialog.contentItem, "noticeClose"))
            tryCompare(host.noticeDialog, "visible", false)
            compare(fakePromotions.closed, [7])
            compare(fakePromotions.opened, [])
        }

        // The application quitting with the notice open is not the user closing it.
        function test_noticeTornDownWhileOpenStaysUnseen() {
            fakePromotions.noticeRequested(card, { id: 5, image: "", description: "x", hasLink: true })
            tryCompare(host.noticeDialog, "opened", true)
            host.destroy()
            tryVerify(() => host === null)
            compare(fakePromotions.closed, [])
        }

        function test_noticeLearnMoreClosesThenOpens() {
            fakePromotions.noticeRequested(card, { id: 9, image: "", description: "New servers", hasLink: true })
            tryCompare(host.noticeDialog, "opened", true)
            compare(findByName(host.noticeDialog.contentItem, "noticeDescription").text, "New servers")
            // The columns lay the shown parts out before the next frame.
            waitForItemPolished(findByName(host.noticeDialog.contentItem, "noticeBody"))
            mouseClick(findByName(host.noticeDialog.contentItem, "noticeOpen"))
            compare(fakePromotions.opened, [9])
            tryCompare(host.noticeDialog, "visible", false)
            compare(fakePromotions.closed, [9])
        }
    }
}

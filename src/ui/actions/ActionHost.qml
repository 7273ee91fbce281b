import QtQuick
import Ombrel

// Shows what the profile actions and promotions ask for, above whatever screen is current:
// the snack bar, the Telegram-not-found and QR dialogs, the share sheet and the in-app
// notice. One instance lives in the main window.
Item {
    id: host

    // Replaceable in tests; the application uses the shared services. Untyped on purpose:
    // a stand-in is any object with the same invokables and signals.
    property var service: AdsService
    property var promotions: Promotions

    readonly property alias snackBar: snack
    readonly property alias telegramDialog: telegramDialog
    readonly property alias qrDialog: qrDialog
    readonly property alias shareSheet: shareSheet
    readonly property alias noticeDialog: noticeDialog

    Connections {
        target: host.service
        ignoreUnknownSignals: true
        function onSnackBarRequested(context, key) {
            snack.show(Tr.t(key))
        }
        function onDialogRequested(context, kind, url) {
            if (kind !== "telegramNotFound")
                return
            telegramDialog.body = host.service.telegramNotFoundBody(url)
            telegramDialog.open()
        }
        function onQrRequested(context, url) {
            qrDialog.showFor(url)
        }
        function onShareRequested(context, text) {
            shareSheet.showFor(context, text)
        }
    }

    Connections {
        target: host.promotions
        ignoreUnknownSignals: true
        function onNoticeRequested(context, ad) {
            noticeDialog.showFor(context, ad)
        }
    }

    OmbrelSnackBar { id: snack; objectName: "actionSnackBar" }
    ActionTelegramDialog { id: telegramDialog }
    ActionQrDialog { id: qrDialog }
    ActionShareSheet { id: shareSheet; service: host.service }
    InAppNoticeDialog { id: noticeDialog; promotions: host.promotions }
}

import QtQuick
import Ombrel

// Our share sheet (the desktop has none): copy the text, send it with Telegram or by
// e-mail. Each choice closes the sheet and goes to the service's shareVia.
OmbrelBottomSheet {
    id: sheet

    objectName: "shareSheet"
    // The service that carries the choice out (AdsService, or a stand-in in tests: untyped,
    // any object with shareVia).
    property var service: null
    // The view that asked to share; told about the outcome.
    property QtObject context: null
    property string text: ""

    function showFor(ctx, text) {
        sheet.context = ctx
        sheet.text = text
        open()
    }
    function choose(channel) {
        const ctx = sheet.context
        close()
        if (service)
            service.shareVia(ctx, channel, sheet.text)
    }

    contentItem: Column {
        spacing: 4
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true

        OmbrelText {
            width: parent.width
            textStyle: "titleLarge"
            text: Tr.t("share.title")
            horizontalAlignment: Text.AlignLeft
        }
        OmbrelText {
            objectName: "sharePreview"
            width: parent.width
            textStyle: "bodySmall"
            text: sheet.text
            // Long links have no spaces to break at.
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 3
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            bottomPadding: 12
        }
        ActionShareRow {
            objectName: "shareCopy"
            width: parent.width
            iconName: "content_copy"
            text: Tr.t("share.copy")
            onClicked: sheet.choose("copy")
        }
        ActionShareRow {
            objectName: "shareTelegram"
            width: parent.width
            faCodePoint: 0xF2C6
            text: Tr.t("share.telegram")
            onClicked: sheet.choose("telegram")
        }
        ActionShareRow {
            objectName: "shareEmail"
            width: parent.width
            iconName: "mail_outline"
            text: Tr.t("share.email")
            onClicked: sheet.choose("email")
        }
    }
}

import QtQuick
import Ombrel

// Telegram did not take the link: it is on the clipboard, and the body says what to do.
ActionDialog {
    id: dialog

    objectName: "telegramNotFoundDialog"
    property string body: ""

    titleText: Tr.t("card.tgNotFound.title")
    buttonText: Tr.t("common.done")

    OmbrelText {
        objectName: "telegramNotFoundBody"
        width: parent.width
        textStyle: "bodyMedium"
        text: dialog.body
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        horizontalAlignment: Text.AlignLeft
    }
}

import QtQuick
import Ombrel

Rectangle {
    width: 420
    height: 860
    color: Theme.pageBackground
    ActionTelegramDialog {
        body: Tr.t("card.tgNotFound.body") + "\n\n" + "tg://proxy?server=203.0.113.7&port=443&secret=ee0123456789abcdef0123456789abcdef6578616d706c652e636f6d"
        Component.onCompleted: open()
    }
}

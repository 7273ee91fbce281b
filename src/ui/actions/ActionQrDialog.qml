import QtQuick
import Ombrel

// A profile link as a QR code. The finder colour is the theme's primary colour at the
// moment the dialog opens.
ActionDialog {
    id: dialog

    objectName: "qrDialog"
    property alias code: qr

    function showFor(url) {
        qr.finderColor = Theme.primary
        qr.text = url
        open()
    }

    titleText: Tr.t("card.qr.title")
    buttonText: Tr.t("common.close")

    Item {
        width: parent.width
        height: 240
        QrCodeItem {
            id: qr
            objectName: "qrCode"
            width: 240
            height: 240
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}

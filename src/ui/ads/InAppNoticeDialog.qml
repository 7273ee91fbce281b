import QtQuick
import Ombrel

// A "popup" promotion: optional image, optional description, "Learn more" when it has a
// link, and Close. However it closes, Promotions hears of it once, which stores it as seen.
OmbrelDialog {
    id: dialog

    objectName: "inAppNoticeDialog"
    property QtObject promotions: Promotions
    // The view that asked for the notice.
    property QtObject context: null
    // id, image, description, hasLink (Promotions.noticeFields).
    property var ad: ({})

    readonly property bool hasImage: (ad.image || "") !== ""
    readonly property bool hasDescription: (ad.description || "") !== ""

    function showFor(ctx, notice) {
        dialog.context = ctx
        dialog.ad = notice
        open()
    }
    function learnMore() {
        const id = ad.id
        close()
        promotions.openNotice(dialog.context, id)
    }

    onClosed: if (ad.id !== undefined) promotions.noticeClosed(ad.id)

    maxWidth: 420
    radius: 18
    y: parent ? Math.max(24, (parent.height - height) / 2) : 0
    padding: 0

    contentItem: Column {
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true

        PromoImage {
            objectName: "noticeImage"
            visible: dialog.hasImage
            width: parent.width
            height: 180
            radius: 18
            roundBottom: false
            spinnerSize: 0
            source: dialog.hasImage ? dialog.ad.image : ""
        }

        Column {
            objectName: "noticeBody"
            x: 20
            width: parent.width - 40
            topPadding: 18
            bottomPadding: 16

            Text {
                objectName: "noticeDescription"
                visible: dialog.hasDescription
                width: parent.width
                text: dialog.hasDescription ? dialog.ad.description : ""
                maximumLineCount: 10; elide: Text.ElideRight
                color: Theme.onSurface
                font.pixelSize: 16
                lineHeightMode: Text.FixedHeight
                lineHeight: 24
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            Item { width: 1; height: 18; visible: dialog.hasDescription }
            FilledButton {
                objectName: "noticeOpen"
                visible: dialog.ad.hasLink === true
                width: parent.width
                iconName: "open_in_new"
                text: Tr.t("ads.open")
                onClicked: dialog.learnMore()
            }
            Item { width: 1; height: 6; visible: dialog.ad.hasLink === true }
            TextButton {
                objectName: "noticeClose"
                width: parent.width
                text: Tr.t("common.close")
                onClicked: dialog.close()
            }
        }
    }
}

import QtQuick
import Ombrel

// The in-app page for a link. This desktop has no embedded web view, so the page shows the
// link and offers to open it in the browser or to copy it. Escape or back leave it.
PushedPage {
    id: page

    objectName: "webViewExample"
    property string link: ""
    // Replaceable in tests and the gallery; the application uses the shared service.
    property var service: AdsService

    title: Tr.t("web.title")
    sidePadding: 24
    topPadding: 24
    bottomPadding: 24
    spacing: 16
    LayoutMirroring.enabled: Tr.rtl
    LayoutMirroring.childrenInherit: true

    Rectangle {
        width: 72
        height: 72
        radius: 36
        anchors.horizontalCenter: parent.horizontalCenter
        color: Theme.withAlpha(Theme.primary, 0.12)
        MaterialIcon {
            anchors.centerIn: parent
            name: "public"
            size: 32
            color: Theme.primaryText
        }
    }
    OmbrelText {
        width: parent.width
        textStyle: "bodyMedium"
        text: Tr.t("web.body")
        horizontalAlignment: Text.AlignHCenter
    }
    OmbrelCard {
        width: parent.width
        padding: 14
        TextEdit {
            objectName: "webLink"
            width: parent.width
            text: page.link
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            color: Theme.onSurface
            selectionColor: Theme.withAlpha(Theme.primary, 0.4)
            font.pixelSize: 14
            // A link reads left to right in every language.
            horizontalAlignment: TextEdit.AlignLeft
            LayoutMirroring.enabled: false
        }
    }
    FilledButton {
        objectName: "webOpen"
        width: parent.width
        iconName: "open_in_new"
        text: Tr.t("web.openInBrowser")
        onClicked: page.service.OpenBrowser(page, page.link, false)
    }
    OutlinedButton {
        objectName: "webCopy"
        width: parent.width
        implicitHeight: 48
        text: Tr.t("common.copy")
        onClicked: page.service.shareVia(page, "copy", page.link)
    }
}

import QtQuick
import QtQuick.Layouts
import Ombrel

// Route "/About": what Ombrel is, its version and its Telegram channel.
PushedPage {
    id: screen

    // Empty until the version has been read; the version line waits for it.
    property string versionText: ""

    title: Tr.t("about.title")
    sidePadding: 24
    topPadding: 24
    bottomPadding: 24

    // Qt 6.4's qmltypes describe Qt.callLater as a property: its lint warning is Qt's.
    Component.onCompleted: Qt.callLater(() => screen.versionText = AppInfo.version) // qmllint disable type

    Item { width: 1; height: 12 }
    OmbrelMark { size: 96; anchors.horizontalCenter: parent.horizontalCenter }
    Item { width: 1; height: 16 }
    OmbrelText {
        width: parent.width
        textStyle: "headlineSmall"
        text: "Ombrel"
        horizontalAlignment: Text.AlignHCenter
    }
    OmbrelText {
        width: parent.width
        textStyle: "bodyMedium"
        text: Tr.t("app.tagline")
        horizontalAlignment: Text.AlignHCenter
    }
    Item { width: 1; height: 4 }
    OmbrelText {
        objectName: "versionLine"
        visible: screen.versionText !== ""
        width: parent.width
        textStyle: "bodySmall"
        text: Tr.t("about.version", { version: screen.versionText })
        horizontalAlignment: Text.AlignHCenter
    }
    Item { width: 1; height: 24 }
    OmbrelText {
        width: parent.width
        textStyle: "bodyMedium"
        text: Tr.t("about.body")
        horizontalAlignment: Text.AlignHCenter
    }
    Item { width: 1; height: 8 }
    OmbrelText {
        width: parent.width
        textStyle: "bodyMedium"
        text: Tr.t("about.submitHint")
        horizontalAlignment: Text.AlignHCenter
    }
    Item { width: 1; height: 24 }
    OmbrelCard {
        id: channelCard
        objectName: "channelCard"
        Accessible.name: Tr.t("about.channel")
        width: parent.width
        tappable: true
        onTapped: AppInfo.openChannel()
        RowLayout {
            width: channelCard.availableWidth
            spacing: 12
            FaIcon { codePoint: 0xF1D8; size: 20; color: Theme.primaryText }
            OmbrelText {
                Layout.fillWidth: true
                textStyle: "titleMedium"
                text: Tr.t("about.channel")
                horizontalAlignment: Text.AlignLeft
            }
            MaterialIcon { name: "open_in_new"; size: 18; color: Theme.secondaryText }
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Ombrel

// Route "/Invite": share the invitation text (the same in every language) and follow the
// channel.
PushedPage {
    id: screen

    objectName: "inviteScreen"
    title: Tr.t("more.invite")
    sidePadding: 20
    topPadding: 12
    bottomPadding: 28

    GradientPanel {
        width: parent.width
        Column {
            width: parent.width
            spacing: 0
            Rectangle {
                width: 84
                height: 84
                radius: 42
                anchors.horizontalCenter: parent.horizontalCenter
                color: Theme.withAlpha(Theme.primary, 0.14)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "group_add"
                    size: 40
                    color: Theme.primaryText
                }
            }
            Item { width: 1; height: 18 }
            OmbrelText {
                width: parent.width
                textStyle: "headlineSmall"
                text: Tr.t("invite.title")
                horizontalAlignment: Text.AlignHCenter
            }
            Item { width: 1; height: 8 }
            OmbrelText {
                width: parent.width
                textStyle: "bodyMedium"
                text: Tr.t("invite.subtitle")
                horizontalAlignment: Text.AlignHCenter
            }
            Item { width: 1; height: 22 }
            FilledButton {
                objectName: "shareButton"
                width: parent.width
                iconName: "share"
                text: Tr.t("common.share")
                onClicked: AppInfo.shareInvitation(screen)
            }
        }
    }

    Item { width: 1; height: 26 }
    SectionHeader { width: parent.width; text: Tr.t("invite.followUs") }
    OmbrelCard {
        id: telegramCard
        objectName: "telegramCard"
        Accessible.name: "Telegram"
        Accessible.description: Tr.t("invite.followUs")
        width: parent.width
        topPadding: 18
        bottomPadding: 18
        tappable: true
        onTapped: AppInfo.openChannel()
        Column {
            width: telegramCard.availableWidth
            spacing: 10
            Rectangle {
                width: 62
                height: 62
                radius: 31
                anchors.horizontalCenter: parent.horizontalCenter
                color: Qt.rgba(0x22 / 255, 0x9E / 255, 0xD9 / 255, 0.14)
                FaIcon {
                    anchors.centerIn: parent
                    codePoint: 0xF2C6
                    size: 30
                    color: "#229ED9"
                    font.family: "Font Awesome 6 Brands"
                }
            }
            OmbrelText {
                width: parent.width
                textStyle: "bodySmall"
                text: "Telegram"
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}

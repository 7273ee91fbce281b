import QtQuick
import QtQuick.Layouts
import Ombrel

// Route "/Transparency": the way to the full privacy policy.
PushedPage {
    id: screen

    title: Tr.t("privacy.title")
    sidePadding: 20
    topPadding: 20
    bottomPadding: 20

    OmbrelCard {
        id: policyCard
        objectName: "policyCard"
        Accessible.name: Tr.t("privacy.readPolicy")
        width: parent.width
        tappable: true
        onTapped: AppInfo.openPrivacyPolicy()
        RowLayout {
            width: policyCard.availableWidth
            spacing: 12
            MaterialIcon { name: "policy"; outlined: true; color: Theme.primaryText }
            OmbrelText {
                Layout.fillWidth: true
                textStyle: "titleMedium"
                text: Tr.t("privacy.readPolicy")
                horizontalAlignment: Text.AlignLeft
            }
            MaterialIcon { name: "open_in_new"; size: 18; color: Theme.secondaryText }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombrel

// The settings tab: theme and language, the push-notification switch, and the doors to
// the secondary pages.
Rectangle {
    id: screen

    readonly property alias flickable: flick
    readonly property alias pushSetting: push

    function pickLanguage() { languageSheet.open() }

    color: Theme.pageBackground

    PushSetting { id: push }
    LanguageSheet { id: languageSheet; objectName: "languageSheet" }

    OmbrelAppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: Tr.t("nav.setting")
    }

    Flickable {
        id: flick
        objectName: "moreFlickable"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        OmbrelFocusReveal { flickable: flick }

        Column {
            id: column
            y: 16
            width: Math.min(flick.width - 32, Theme.maxContentWidth)
            x: (flick.width - width) / 2

            Item { width: 1; height: 4 }
            Column {
                width: parent.width
                spacing: 6
                OmbrelMark {
                    size: 64
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                OmbrelText {
                    width: parent.width
                    textStyle: "titleLarge"
                    text: "Ombrel"
                    horizontalAlignment: Text.AlignHCenter
                }
                OmbrelText {
                    width: parent.width
                    textStyle: "bodySmall"
                    text: Tr.t("app.tagline")
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            Item { width: 1; height: 24 }
            SectionHeader { width: parent.width; text: Tr.t("more.activitySection") }
            SettingsRow {
                objectName: "rowActivity"
                width: parent.width
                iconName: "history"
                text: Tr.t("more.recentActivity")
                onTapped: Navigation.push("/Activity")
            }
            Item { width: 1; height: 10 }

            Item { width: 1; height: 10 }
            SectionHeader { width: parent.width; text: Tr.t("more.appearance") }
            OmbrelCard {
                id: themeCard
                objectName: "themeCard"
                width: parent.width
                RowLayout {
                    width: themeCard.availableWidth
                    spacing: 12
                    OmbrelText {
                        Layout.fillWidth: true
                        textStyle: "titleMedium"
                        text: Tr.t("more.theme")
                        horizontalAlignment: Text.AlignLeft
                    }
                    ThemeSegments { objectName: "themeSegments" }
                }
            }
            Item { width: 1; height: 10 }
            SettingsRow {
                objectName: "rowLanguage"
                width: parent.width
                iconName: "language"
                text: Tr.t("more.language")
                trailingText: LocaleController.nativeName
                onTapped: screen.pickLanguage()
            }
            Item { width: 1; height: 10 }

            Item { width: 1; height: 20 }
            SectionHeader { width: parent.width; text: Tr.t("more.privacySupport") }
            SettingsRow {
                objectName: "rowPrivacy"
                width: parent.width
                iconName: "shield"
                text: Tr.t("more.privacy")
                onTapped: Navigation.push("/Transparency")
            }
            Item { width: 1; height: 10 }
            SettingsRow {
                objectName: "rowTroubleshooting"
                width: parent.width
                iconName: "build"
                text: Tr.t("more.troubleshooting")
                onTapped: Navigation.push("/Troubleshooting")
            }
            Item { width: 1; height: 10 }
            SettingsRow {
                objectName: "rowFeedback"
                width: parent.width
                iconName: "feedback"
                text: Tr.t("more.feedback")
                onTapped: Navigation.push("/Feedback")
            }
            Item { width: 1; height: 10 }

            Item { width: 1; height: 20 }
            SectionHeader { width: parent.width; text: Tr.t("more.community") }
            SettingsRow {
                objectName: "rowSubmit"
                width: parent.width
                iconName: "cloud_upload"
                text: Tr.t("more.submitProxy")
                onTapped: Navigation.push("/SendProxy")
            }
            Item { width: 1; height: 10 }
            SettingsRow {
                objectName: "rowInvite"
                width: parent.width
                iconName: "share"
                text: Tr.t("more.invite")
                onTapped: Navigation.push("/Invite")
            }
            Item { width: 1; height: 10 }

            Item { width: 1; height: 20 }
            SectionHeader { width: parent.width; text: Tr.t("more.app") }
            SettingsSwitchRow {
                objectName: "rowPush"
                width: parent.width
                text: Tr.t("more.pushNotification")
                checked: push.enabled
                onSwitched: value => push.enabled = value
            }
            Item { width: 1; height: 10 }
            SettingsRow {
                objectName: "rowAbout"
                width: parent.width
                iconName: "info"
                text: Tr.t("more.about")
                onTapped: Navigation.push("/About")
            }
            Item { width: 1; height: 10 }
        }
    }
}

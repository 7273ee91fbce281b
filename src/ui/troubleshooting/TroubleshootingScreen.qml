import QtQuick
import QtQuick.Layouts
import Ombrel

// Route "/Troubleshooting": a one-tap check that the catalogue service answers, four
// common questions, and the way to Telegram's own help. Opening the page runs no check;
// the status line shows only checks started here.
PushedPage {
    id: screen

    // A check has been started on this page (the result of one run elsewhere is not shown).
    property bool checkedHere: false
    readonly property bool checking: ConnectionHealthController.checking
    readonly property string statusText: !checkedHere ? Tr.t("troubleshooting.verify")
        : checking ? Tr.t("troubleshooting.checking")
        : ConnectionHealthController.ok ? Tr.t("troubleshooting.reachable", { label: ConnectionHealthController.label })
        : Tr.t("troubleshooting.unreachable")

    function runCheck() {
        if (checking)
            return
        checkedHere = true
        ConnectionHealthController.startCheck()
    }

    title: Tr.t("troubleshooting.title")

    OmbrelCard {
        id: checkCard
        objectName: "checkCard"
        width: parent.width
        Column {
            width: checkCard.availableWidth
            spacing: 8
            OmbrelText {
                width: parent.width
                textStyle: "titleMedium"
                text: Tr.t("troubleshooting.quickCheck")
                horizontalAlignment: Text.AlignLeft
            }
            OmbrelText {
                objectName: "statusLine"
                width: parent.width
                textStyle: "bodyMedium"
                text: screen.statusText
                horizontalAlignment: Text.AlignLeft
            }
            Item { width: 1; height: 4 }
            FilledButton {
                objectName: "runCheckButton"
                width: parent.width
                iconName: "network_check"
                text: Tr.t("troubleshooting.runCheck")
                enabled: !screen.checking
                onClicked: screen.runCheck()
            }
        }
    }

    Item { width: 1; height: 24 }
    SectionHeader { width: parent.width; text: Tr.t("troubleshooting.common") }

    Column {
        width: parent.width
        spacing: 10
        Repeater {
            model: 4
            delegate: FaqTile {
                required property int index
                objectName: "faq" + (index + 1)
                width: parent.width
                question: Tr.t("faq.q" + (index + 1))
                answer: Tr.t("faq.a" + (index + 1))
            }
        }
    }

    Item { width: 1; height: 10 }
    OmbrelCard {
        id: helpCard
        objectName: "telegramHelp"
        Accessible.name: Tr.t("troubleshooting.openTelegramHelp")
        width: parent.width
        tappable: true
        onTapped: AppInfo.openTelegramHelp()
        RowLayout {
            width: helpCard.availableWidth
            spacing: 12
            MaterialIcon { name: "help_outline"; color: Theme.primaryText }
            OmbrelText {
                Layout.fillWidth: true
                textStyle: "titleMedium"
                text: Tr.t("troubleshooting.openTelegramHelp")
                horizontalAlignment: Text.AlignLeft
            }
            MaterialIcon { name: "open_in_new"; size: 18; color: Theme.secondaryText }
        }
    }
}

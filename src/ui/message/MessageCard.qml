import QtQuick
import QtQuick.Layouts
import Ombrel

// One service message: megaphone badge and title, the text when there is one, and an
// "Open" line when it carries a link. Only a card with a link reacts to taps.
OmbrelCard {
    id: card

    required property string title
    required property string body
    required property string link
    signal openRequested(string link)

    spacing: 16
    tappable: link !== ""
    onTapped: card.openRequested(card.link)
    Accessible.name: title
    Accessible.description: body

    Column {
        width: card.availableWidth
        spacing: 10

        RowLayout {
            width: parent.width
            spacing: 12
            Rectangle {
                Layout.preferredWidth: 38
                Layout.preferredHeight: 38
                Layout.alignment: Qt.AlignTop
                radius: 12
                color: Theme.withAlpha(Theme.primary, 0.12)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: "campaign"
                    size: 20
                    color: Theme.primaryText
                }
            }
            OmbrelText {
                objectName: "messageTitle"
                Layout.fillWidth: true
                textStyle: "titleMedium"
                text: card.title
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
        }
        OmbrelText {
            objectName: "messageContent"
            visible: card.body !== ""
            width: parent.width
            textStyle: "bodyMedium"
            text: card.body
            maximumLineCount: 40; elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
        Row {
            objectName: "openRow"
            visible: card.link !== ""
            anchors.right: parent.right
            spacing: 4
            OmbrelText {
                textStyle: "bodySmall"
                color: Theme.primaryText
                text: Tr.t("message.open")
                anchors.verticalCenter: parent.verticalCenter
            }
            MaterialIcon {
                name: "open_in_new"
                size: 16
                color: Theme.primaryText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}

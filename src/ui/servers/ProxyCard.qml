import QtQuick
import QtQuick.Layouts
import Ombrel

// One MTProto proxy: address, secret and port, the live ping chip, the probe history, the
// community rating face with the vote bar, and the Telegram, copy and QR actions. The
// card's behaviour lives in its CardState; a card keeps it (its ping) while the list
// re-sorts, because the list is keyed by the proxy's id.
CardFrame {
    id: card

    property int proxyId: 0
    property string kind: "my"
    property string address: ""
    property string secret: ""
    property string port: ""
    property int percent: 0
    // The tg://proxy link (opened, copied, shown as QR code, the favourite's key).
    property string link: ""

    // The card never acts itself: the screen hands the link over.
    signal actionRequested(string kind, string link)
    // A short message for the list's snack bar.
    signal snackRequested(string text)

    readonly property CardState logic: CardState {
        itemId: card.proxyId
        kind: card.kind
        host: card.address
        port: card.port
        secret: card.secret
        percent: card.percent
        link: card.link
        onActionRequested: (kind, link) => card.actionRequested(kind, link)
        onVoteFinished: key => card.snackRequested(Tr.t(key))
    }

    objectName: "proxyCard"
    accent: card.logic.accent === CardState.Lime ? Theme.lime
          : card.logic.accent === CardState.Red ? Theme.red : Theme.peach

    Component.onCompleted: card.logic.start()

    // The Menu key and Shift+F10 come through the window (Main.qml) with fromKeyboard set.
    function openContextMenu(x, y, fromKeyboard) {
        contextMenu.openAt(x, y, fromKeyboard === true)
    }

    TapHandler {
        // The whole card, its padding included.
        parent: card
        acceptedButtons: Qt.RightButton
        onTapped: card.openContextMenu(point.position.x, point.position.y)
    }

    CardContextMenu {
        id: contextMenu
        kinds: ["launch", "copy", "qr", "favorite"]
        favorite: heart.favorite
        onChosen: kind => {
            if (kind === "favorite")
                ActivityController.startToggleFavorite(card.link)
            else
                card.logic.act(kind)
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    FavoriteHeart { id: heart; link: card.link }
                    Text {
                        objectName: "address"
                        Layout.fillWidth: true
                        text: card.logic.displayAddress
                        color: Theme.primaryText
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    MaterialIcon { name: "vpn_key"; size: 16; color: Theme.secondaryText; outlined: true }
                    Text {
                        objectName: "secret"
                        Layout.fillWidth: true
                        text: card.logic.displaySecret
                        color: Theme.secondaryText
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    CardChip {
                        objectName: "portChip"
                        iconName: "tag"
                        tinted: false
                        text: Tr.t("card.port", { port: card.logic.displayPort })
                        maxWidth: parent.width
                    }
                    PingChip { logic: card.logic; maxWidth: parent.width }
                }
                StabilityStrip { logic: card.logic }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 6
                OmbrelMoodFace {
                    objectName: "moodFace"
                    Layout.alignment: Qt.AlignHCenter
                    percent: card.percent
                    size: 74
                }
                VoteBar {
                    Layout.alignment: Qt.AlignHCenter
                    logic: card.logic
                }
            }
        }

        OmbrelDivider { Layout.fillWidth: true; opacity: 0.6 }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            FilledButton {
                objectName: "launchButton"
                Layout.fillWidth: true
                implicitHeight: 46
                text: Tr.t("common.openInTelegram")
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        scale: Math.min(1, (parent.width - 8) / Math.max(1, implicitWidth))
                        FaIcon {
                            codePoint: 0xF2C6
                            font.family: "Font Awesome 6 Brands"
                            size: 18
                            color: Theme.onPrimaryText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: Tr.t("common.openInTelegram")
                            color: Theme.onPrimaryText
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                onClicked: card.logic.act("launch")
            }
            TonalIconButton {
                objectName: "copyButton"
                iconName: "content_copy"
                tooltip: Tr.t("common.copy")
                onClicked: card.logic.act("copy")
            }
            TonalIconButton {
                objectName: "qrButton"
                iconName: "qr_code_2"
                tooltip: Tr.t("common.qr")
                onClicked: card.logic.act("qr")
            }
        }
    }
}

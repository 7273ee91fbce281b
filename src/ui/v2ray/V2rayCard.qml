import QtQuick
import QtQuick.Layouts
import Ombrel

// One V2Ray/Xray configuration: its type with a protocol badge, the endpoint, the country
// chip, the ping chip (TCP-probeable links only) or a UDP chip, the probe history, the
// rating face with the vote bar, and the copy and QR actions. Logs and votes go under
// the V2Ray endpoints.
CardFrame {
    id: card

    property int configId: 0
    // The share link or JSON configuration as received.
    property string link: ""
    property int percent: 0
    property string typeLabel: ""
    property string badgeLabel: ""
    property string shortEndpoint: ""
    property string host: ""
    property string port: ""
    property bool udp: false
    // The detected country (a V2rayCountry) or undefined; read once.
    property var country: undefined

    // The card never acts itself: the screen hands the link over.
    signal actionRequested(string kind, string link)
    // A short message for the screen's snack bar.
    signal snackRequested(string text)

    readonly property CardState logic: CardState {
        itemId: card.configId
        kind: "v2ray"
        host: card.host
        port: card.port
        percent: card.percent
        link: card.link
        udp: card.udp
        onActionRequested: (kind, link) => card.actionRequested(kind, link)
        onVoteFinished: key => card.snackRequested(Tr.t(key))
    }

    objectName: "v2rayCard"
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
        kinds: card.logic.qrAllowed ? ["copy", "qr", "favorite"] : ["copy", "favorite"]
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
                    id: titleRow
                    Layout.fillWidth: true
                    spacing: 4
                    FavoriteHeart { id: heart; link: card.link }
                    Item {
                        // Title and badge share the width after the heart in two halves.
                        Layout.fillWidth: true
                        implicitHeight: Math.max(title.implicitHeight, badge.height)
                        readonly property real half: (width - 8) / 2
                        Text {
                            id: title
                            objectName: "typeLabel"
                            x: LayoutMirroring.enabled ? parent.half + 8 : 0
                            width: parent.half
                            anchors.verticalCenter: parent.verticalCenter
                            text: card.typeLabel
                            color: Theme.primaryText
                            font.pixelSize: 18
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            horizontalAlignment: Text.AlignLeft
                        }
                        Rectangle {
                            id: badge
                            x: LayoutMirroring.enabled ? 0 : parent.half + 8
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(parent.half, badgeText.implicitWidth + 16)
                            height: badgeText.implicitHeight + 6
                            radius: 8
                            color: Theme.withAlpha(Theme.primary, 0.12)
                            Text {
                                id: badgeText
                                objectName: "badge"
                                anchors.centerIn: parent
                                width: parent.width - 16
                                text: card.badgeLabel
                                color: Theme.primaryText
                                font.pixelSize: 11
                                font.weight: Font.Bold
                                font.letterSpacing: 0.4
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                horizontalAlignment: Text.AlignHCenter
                            }
                        }
                    }
                }
                RowLayout {
                    visible: card.shortEndpoint !== ""
                    Layout.fillWidth: true
                    spacing: 6
                    MaterialIcon { name: "dns"; size: 16; color: Theme.secondaryText; outlined: true }
                    Text {
                        objectName: "endpoint"
                        Layout.fillWidth: true
                        text: card.shortEndpoint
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
                        objectName: "countryChip"
                        tinted: false
                        maxWidth: parent.width
                        text: ListsSupport.countryChipText(card.country, Tr.locale, Tr.t("v2ray.global"))
                    }
                    PingChip {
                        visible: card.logic.chip === CardState.Ping
                        logic: card.logic
                        maxWidth: parent.width
                    }
                    CardChip {
                        objectName: "udpChip"
                        visible: card.logic.chip === CardState.Udp
                        iconName: "speed"
                        tinted: false
                        text: Tr.t("v2ray.udp")
                    }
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
            TonalButton {
                objectName: "copyButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "content_copy"
                text: Tr.t("common.copy")
                onClicked: card.logic.act("copy")
            }
            TonalButton {
                objectName: "qrButton"
                visible: card.logic.qrAllowed
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "qr_code_2"
                text: Tr.t("common.qr")
                onClicked: card.logic.act("qr")
            }
        }
    }
}

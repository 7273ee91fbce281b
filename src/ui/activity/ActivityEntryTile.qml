import QtQuick
import QtQuick.Layouts
import Ombrel

// One history or favourite row: the two text lines, a heart that follows the favourites
// and a copy button. A tap elsewhere on the card asks to act on the link again: a V2Ray
// profile is copied, a Telegram link is opened. The screen hands the link over.
OmbrelCard {
    id: tile
    objectName: "activityTile"

    required property string title
    required property string subtitle
    required property string url
    // The link is among the favourites (the list models keep this current).
    property bool favorite: false
    property bool isV2ray: false

    signal actionRequested(string kind, string link)

    spacing: 16
    tappable: true
    onTapped: tile.actionRequested(tile.isV2ray ? "copy" : "launch", tile.url)
    Accessible.role: Accessible.Button
    Accessible.name: title
    // The buttons inside take their own clicks; the rest of the card falls through to its tap.
    Component.onCompleted: contentItem.z = 1

    // The Menu key and Shift+F10 come through the window (Main.qml) with fromKeyboard set.
    function openContextMenu(x, y, fromKeyboard) {
        contextMenu.openAt(x, y, fromKeyboard === true)
    }

    TapHandler {
        // The whole card, its padding included.
        parent: tile
        acceptedButtons: Qt.RightButton
        onTapped: tile.openContextMenu(point.position.x, point.position.y)
    }

    CardContextMenu {
        id: contextMenu
        // The row's tap opens a Telegram link and copies a V2Ray one; its buttons copy and
        // toggle the favourite.
        kinds: tile.isV2ray ? ["copy", "favorite"] : ["launch", "copy", "favorite"]
        favorite: tile.favorite
        onChosen: kind => {
            if (kind === "favorite")
                ActivityController.startToggleFavorite(tile.url)
            else
                tile.actionRequested(kind, tile.url)
        }
    }

    RowLayout {
        width: tile.availableWidth
        spacing: 4

        Column {
            Layout.fillWidth: true
            spacing: 2
            OmbrelText {
                objectName: "tileTitle"
                width: parent.width
                textStyle: "titleMedium"
                text: tile.title
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            OmbrelText {
                objectName: "tileSubtitle"
                width: parent.width
                textStyle: "bodySmall"
                text: tile.subtitle
                horizontalAlignment: Text.AlignLeft
            }
        }
        BarIconButton {
            objectName: "heartButton"
            iconName: tile.favorite ? "favorite" : "favorite_border"
            // At rest the outline is a control's mark and must read (3:1): the secondary ink.
            // The theme's pale outline colour stays, as a fill inside it (decoration only).
            iconColor: tile.favorite ? "#FF4D6D" : Theme.secondaryText
            tip: Tr.t(tile.favorite ? "activity.removeFav" : "activity.addFav")
            MaterialIcon {
                objectName: "heartFill"
                visible: !tile.favorite
                // Above the hover background, under the outline.
                z: -0.5
                anchors.centerIn: parent
                name: "favorite"
                size: 24
                color: Theme.outline.a > 0 ? Theme.outline : Theme.onBackground
            }
            onClicked: ActivityController.startToggleFavorite(tile.url)
        }
        BarIconButton {
            objectName: "copyButton"
            iconName: "content_copy"
            outlined: true
            iconSize: 22
            tip: Tr.t("common.copy")
            onClicked: tile.actionRequested("copy", tile.url)
        }
    }
}

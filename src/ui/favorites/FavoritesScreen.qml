import QtQuick
import QtQuick.Controls
import Ombrel

// The favourites tab: saved links, most recently added first, with a button that clears
// them after asking.
Rectangle {
    id: screen

    // The rows: ActivityController's favourites (a stand-in model shaped like it in previews).
    property QtObject rows: ActivityController.favorites
    readonly property alias list: list
    readonly property alias clearDialog: clearDialog

    function confirmClear() { clearDialog.open() }

    color: Theme.pageBackground

    FirstFrameHook {
        target: screen
        onDone: ActivityController.reload()
    }

    ClearConfirmDialog {
        id: clearDialog
        objectName: "clearDialog"
        titleText: Tr.t("activity.clearFav.title")
        bodyText: Tr.t("activity.clearFav.body")
        onConfirmed: ActivityController.startClearFavorites()
    }

    OmbrelAppBar {
        id: bar
        objectName: "favoritesBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: Tr.t("activity.favourites")
        BarIconButton {
            objectName: "clearAction"
            iconName: "delete"
            outlined: true
            tip: Tr.t("activity.clear")
            onClicked: screen.confirmClear()
        }
    }

    OmbrelListView {
        id: list
        objectName: "favoritesList"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        visible: count > 0
        clip: true
        spacing: 10
        topMargin: 8
        bottomMargin: 16
        model: screen.rows
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: Item {
            id: row
            required property string label
            required property string url
            required property bool isV2ray
            width: ListView.view.width
            height: tile.implicitHeight
            ActivityEntryTile {
                id: tile
                width: Math.min(row.width - 32, Theme.maxContentWidth)
                x: (row.width - width) / 2
                title: row.label
                subtitle: Tr.t("activity.savedFavourite")
                url: row.url
                favorite: true
                isV2ray: row.isV2ray
                onActionRequested: (kind, link) => AdsService.perform(screen, kind, link)
            }
        }
    }

    OmbrelStateView {
        objectName: "favoritesEmpty"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        visible: list.count === 0
        iconName: "favorite_border"
        title: Tr.t("activity.favEmpty.title")
        message: Tr.t("activity.favEmpty.body")
    }
}

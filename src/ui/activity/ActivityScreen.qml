import QtQuick
import QtQuick.Controls
import Ombrel

// Route "/Activity": the local history, newest first, with a button that clears it after
// asking.
Rectangle {
    id: screen

    // The rows: ActivityController's history (a stand-in model shaped like it in previews).
    property QtObject rows: ActivityController.history
    readonly property alias list: list
    readonly property alias clearDialog: clearDialog

    function confirmClear() { clearDialog.open() }

    color: Theme.pageBackground
    focus: true
    Keys.onEscapePressed: Navigation.pop()
    Keys.onBackPressed: Navigation.pop()

    FirstFrameHook {
        target: screen
        onDone: ActivityController.reload()
    }

    ClearConfirmDialog {
        id: clearDialog
        objectName: "clearDialog"
        titleText: Tr.t("activity.clearHistory.title")
        bodyText: Tr.t("activity.clearHistory.body")
        onConfirmed: ActivityController.startClearHistory()
    }

    OmbrelAppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: Tr.t("activity.title")
        showBack: true
        onBackClicked: Navigation.pop()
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
        objectName: "historyList"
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
            required property string subtitle
            required property string url
            required property bool favorite
            required property bool isV2ray
            width: ListView.view.width
            height: tile.implicitHeight
            ActivityEntryTile {
                id: tile
                width: Math.min(row.width - 32, Theme.maxContentWidth)
                x: (row.width - width) / 2
                title: row.label
                subtitle: row.subtitle
                url: row.url
                favorite: row.favorite
                isV2ray: row.isV2ray
                onActionRequested: (kind, link) => AdsService.perform(screen, kind, link)
            }
        }
    }

    OmbrelStateView {
        objectName: "historyEmpty"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        visible: list.count === 0
        iconName: "history"
        title: Tr.t("activity.historyEmpty.title")
        message: Tr.t("activity.historyEmpty.body")
    }
}

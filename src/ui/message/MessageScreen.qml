import QtQuick
import QtQuick.Controls
import Ombrel

// The messages tab: the service's messages as cards, reloaded by pulling the list down
// (or by the refresh action). While the page is on screen (from its first frame) its
// messages count as read, so the tab's badge clears once they have been seen.
Rectangle {
    id: screen

    // The controller with `messages`, `refreshing`, `pull()` and `setShown()`
    // (replaceable for previews, hence untyped: a stand-in is any object with those).
    property var news: NewsController
    readonly property alias list: list
    // How far the list must be pulled past its top to reload.
    readonly property real pullThreshold: 72

    function refresh() {
        if (news && news.pull)
            news.pull()
    }
    function open(link) { AppInfo.openExternally(link) }

    color: Theme.pageBackground

    function reportShown(shown) {
        if (news && news.setShown)
            news.setShown(shown)
    }

    FirstFrameHook {
        id: firstFrame
        target: screen
        onDone: screen.reportShown(screen.visible)
    }
    onVisibleChanged: if (firstFrame.fired) reportShown(visible)
    Component.onDestruction: reportShown(false)

    OmbrelAppBar {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: Tr.t("message.title")
        BarIconButton {
            objectName: "refreshAction"
            iconName: "refresh"
            tip: Tr.t("servers.refresh")
            enabled: !(screen.news && screen.news.refreshing)
            onClicked: screen.refresh()
        }
    }

    OmbrelListView {
        id: list
        objectName: "messageList"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        clip: true
        spacing: 12
        topMargin: 8
        bottomMargin: 16
        // The list can be pulled even when it is empty or short.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        model: screen.news ? screen.news.messages : null
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        onDragEnded: {
            if (-(contentY - originY) - topMargin > screen.pullThreshold)
                screen.refresh()
        }

        // Qt 6.4 cannot make a bound component (pragma ComponentBehavior: Bound) from a Loader
        // or a view's header or footer ("Cannot instantiate bound component outside its creation
        // context"), so the components below reach this file's ids through their context.
        // qmllint disable unqualified
        header: Item {
            width: ListView.view.width
            height: list.count === 0 ? empty.implicitHeight + screen.height * 0.18 : 0
            visible: list.count === 0
            OmbrelStateView {
                id: empty
                objectName: "messagesEmpty"
                y: screen.height * 0.18
                width: parent.width
                iconName: "forum"
                title: Tr.t("message.empty.title")
                message: Tr.t("message.empty.body")
            }
        }
        // qmllint enable unqualified

        delegate: Item {
            id: row
            required property string title
            required property string content
            required property string link
            width: ListView.view.width
            height: card.implicitHeight
            MessageCard {
                id: card
                width: Math.min(row.width - 32, Theme.maxContentWidth)
                x: (row.width - width) / 2
                title: row.title
                body: row.content
                link: row.link
                onOpenRequested: link => screen.open(link)
            }
        }
    }

    // The pull indicator: follows the pull, and stays while a reload runs.
    Rectangle {
        id: indicator
        objectName: "pullIndicator"
        readonly property real pulled: Math.max(0, -(list.contentY - list.originY) - list.topMargin)
        readonly property bool busy: !!(screen.news && screen.news.refreshing)
        width: 40
        height: 40
        radius: 20
        anchors.horizontalCenter: parent.horizontalCenter
        y: bar.height + (busy ? 16 : Math.min(pulled, screen.pullThreshold) - 40)
        visible: busy || pulled > 0
        color: Theme.surface
        border.width: 1
        border.color: Theme.withAlpha(Theme.outline, 0.6)
        OmbrelLoader {
            anchors.centerIn: parent
            size: 26
            visible: indicator.busy
        }
        MaterialIcon {
            anchors.centerIn: parent
            visible: !indicator.busy
            name: "refresh"
            size: 22
            color: Theme.primaryText
            rotation: Math.min(1, indicator.pulled / screen.pullThreshold) * 270
        }
    }
}

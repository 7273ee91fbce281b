import QtQuick
import QtQuick.Controls
import Ombrel

// The proxy list of one kind ("my" or "our") from the ProxyController: the best-server
// card, the promotion card when there is a home promotion, the section header, one card
// per proxy and a spinner row while a further page loads. Scrolling to within 400 pixels
// of the end asks for the next page.
Item {
    id: view

    property string kind: "my"
    property int refreshToken: 0
    // function(action, link)
    property var actionHandler: null
    // The promotion card is a row only when a home promotion was loaded at start.
    readonly property bool showPromo: Promotions.hasHome

    readonly property var model: ProxyController.listModel(kind)
    // The cards shown: the rows of `model` that match the filter field.
    readonly property var shownModel: ProxyController.shownList(kind)
    readonly property bool loading: model.loading
    readonly property bool loadingMore: model.loadingMore
    readonly property string error: ProxyController.error
    readonly property bool empty: model.count === 0
    // loader, error or list
    readonly property string mode: loading && empty ? "loader" : (error !== "" && empty) ? "error" : "list"
    readonly property alias list: listView
    readonly property alias snack: snackBar

    objectName: "serverListView"

    function showSnack(text) { snackBar.show(text) }

    Component.onCompleted: ProxyController.startLoad(kind)
    onKindChanged: ProxyController.startLoad(kind)
    onRefreshTokenChanged: ProxyController.startReload(kind)

    OmbrelLoader {
        objectName: "listLoader"
        visible: view.mode === "loader"
        anchors.centerIn: parent
        size: 104
        label: Tr.t("loader.finding")
    }

    OmbrelText {
        objectName: "listError"
        visible: view.mode === "error"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, Theme.maxContentWidth)
        textStyle: "bodyMedium"
        horizontalAlignment: Text.AlignHCenter
        text: view.error
    }

    ListFilterField {
        id: filterField
        visible: view.mode === "list"
        // The same readable column as the cards.
        anchors.top: parent.top
        anchors.topMargin: 4
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, Theme.maxContentWidth)
        controller: ProxyController
    }

    OmbrelListView {
        id: listView
        objectName: "proxyList"
        visible: view.mode === "list"
        anchors.top: filterField.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: 14
        boundsBehavior: Flickable.StopAtBounds
        model: view.shownModel
        cacheBuffer: 800
        // No current item: the view would keep the first card (its probe and pulse) alive
        // however far the list is scrolled.
        currentIndex: -1
        ScrollBar.vertical: ScrollBar {}

        // Further pages when the list is scrolled to within 400 pixels of its end. Content that
        // arrives or settles also moves contentY; such a move is not a scroll.
        property real _pixels: 0
        property int _seenCount: 0
        onContentYChanged: {
            const pixels = contentY - originY
            const contentMoved = count !== _seenCount
            _seenCount = count
            const scrolled = pixels !== _pixels
            _pixels = pixels
            if (!visible || contentHeight <= 0 || contentMoved || !scrolled)
                return
            _userScrolled = pixels > 1
            if ((contentHeight - height) - pixels <= 400)
                ProxyController.startLoadMore(view.kind)
        }
        // Until the user scrolls, the top of the list (the best-server card) stays in view
        // while the header's height settles.
        property bool _userScrolled: false

        header: Column {
            width: listView.width
            onHeightChanged: if (!listView._userScrolled) listView.positionViewAtBeginning()
            topPadding: 8
            spacing: 14
            bottomPadding: 14

            BestServerCard {
                objectName: "bestServerCard"
                width: Math.min(parent.width - 32, Theme.maxContentWidth)
                x: (parent.width - width) / 2
                servers: view.model
                actionHandler: view.actionHandler
            }
            Loader {
                id: promoRow
                objectName: "promoRow"
                active: view.showPromo
                visible: active
                width: Math.min(parent.width, Theme.maxContentWidth + 32)
                x: (parent.width - width) / 2
                // The carousel moves on only while some of it is inside the viewport.
                readonly property real contentTop: listView.headerItem ? listView.headerItem.y + y : 0
                sourceComponent: PromoCard {
                    onScreen: promoRow.contentTop + promoRow.height > listView.contentY
                              && promoRow.contentTop < listView.contentY + listView.height
                }
            }
            OmbrelText {
                objectName: "sectionHeader"
                width: Math.min(parent.width - 32, Theme.maxContentWidth)
                x: (parent.width - width) / 2
                textStyle: "titleMedium"
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignLeft
                text: Tr.t(view.kind === "my" ? "servers.my" : "servers.community")
            }
        }

        delegate: ProxyCard {
            required property var model
            // One readable column, centred on wide windows.
            width: Math.min(ListView.view.width - 32, Theme.maxContentWidth)
            x: (ListView.view.width - width) / 2
            proxyId: model.id
            kind: view.kind
            address: model.address
            secret: model.secret
            port: model.port
            percent: model.percent
            link: model.link
            actionHandler: view.actionHandler
            showSnack: view.showSnack
        }

        footer: Item {
            objectName: "spinnerRow"
            width: listView.width
            height: view.loadingMore ? 64 : noMatches.visible ? noMatches.height + 32 : 16
            OmbrelText {
                id: noMatches
                objectName: "filterNoMatches"
                visible: view.shownModel.count === 0 && !view.empty && ProxyController.filterText.trim() !== ""
                anchors.centerIn: parent
                width: parent.width - 48
                textStyle: "bodyMedium"
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Tr.t("filter.noMatches")
            }
            BusyIndicator {
                visible: view.loadingMore
                running: visible
                anchors.centerIn: parent
                width: 28
                height: 28
            }
        }
    }

    OmbrelSnackBar { id: snackBar }
}

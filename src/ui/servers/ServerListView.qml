import QtQuick
import QtQuick.Controls
import Ombrel

// The proxy list of one kind ("my" or "our") from the ProxyController: the best-server
// card, the promotion card when there is a home promotion, the section header, one card
// per proxy and a spinner row while a further page loads. Nearing the end of the list asks
// for the next page.
Item {
    id: view

    property string kind: "my"
    // The promotion card is a row only when a home promotion was loaded at start.
    readonly property bool showPromo: Promotions.hasHome

    readonly property ProxyListModel model: ProxyController.listModel(kind)
    // The cards shown: the rows of `model` that match the filter field.
    readonly property ListFilterModel shownModel: ProxyController.shownList(kind)
    readonly property bool loading: model.loading
    readonly property bool loadingMore: model.loadingMore
    readonly property string error: ProxyController.error
    readonly property bool empty: model.count === 0
    // loader, error or list
    readonly property string mode: loading && empty ? "loader" : (error !== "" && empty) ? "error" : "list"
    readonly property alias list: listView
    readonly property alias snack: snackBar

    // A card asks for its profile to be handed over; the screen acts.
    signal actionRequested(string kind, string link)

    objectName: "serverListView"

    // Loads the kind on screen again from its first page.
    function reload() { ProxyController.startReload(kind) }

    Component.onCompleted: ProxyController.startLoad(kind)
    onKindChanged: ProxyController.startLoad(kind)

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
        filterText: ProxyController.filterText
        onFilterRequested: text => ProxyController.filterText = text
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

        onNearEnd: ProxyController.startLoadMore(view.kind)

        // Qt 6.4 cannot make a bound component (pragma ComponentBehavior: Bound) from a Loader
        // or a view's header or footer ("Cannot instantiate bound component outside its creation
        // context"), so the components below reach this file's ids through their context.
        // qmllint disable unqualified
        header: Column {
            width: listView.width
            // Until the user scrolls, the top of the list (the best-server card) stays in view
            // while the header's height settles. Not while a row holds the focus: the card the
            // keyboard moved to would be carried out of sight.
            onHeightChanged: if (!listView.userScrolled && !listView.activeFocus) listView.positionViewAtBeginning()
            topPadding: 8
            spacing: 14
            bottomPadding: 14

            BestServerCard {
                objectName: "bestServerCard"
                width: Math.min(parent.width - 32, Theme.maxContentWidth)
                x: (parent.width - width) / 2
                servers: view.model
                onActionRequested: (kind, link) => view.actionRequested(kind, link)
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
                    inView: promoRow.contentTop + promoRow.height > listView.contentY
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
            // The row as a whole: its key role is named "id", which no property can be.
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
            onActionRequested: (kind, link) => view.actionRequested(kind, link)
            onSnackRequested: text => snackBar.show(text)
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
        // qmllint enable unqualified
    }

    OmbrelSnackBar { id: snackBar; objectName: "snackBar" }
}

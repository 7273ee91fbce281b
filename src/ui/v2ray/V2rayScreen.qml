import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombrel

// The Xray configurations tab: header with the sort menu and refresh, then the V2Ray list
// with its loader, error (Retry) and empty states. Nearing the end of the list asks for
// the next page.
Rectangle {
    id: screen

    readonly property V2rayListModel model: V2rayController.items
    readonly property bool empty: model.count === 0
    // loader, list, error or empty
    readonly property string mode: V2rayController.loading && empty ? "loader"
                                  : !empty ? "list" : V2rayController.loadFailed ? "error" : "empty"
    readonly property alias list: listView

    objectName: "v2rayScreen"
    color: Theme.pageBackground

    function performAction(action, link) {
        AdsService.perform(screen, action, link)
    }

    Component.onCompleted: V2rayController.startLoad()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            // Over the column of cards on wide windows.
            Layout.maximumWidth: Theme.maxContentWidth + 8
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            Layout.topMargin: 12
            Layout.bottomMargin: 8
            spacing: 10
            OmbrelMark { objectName: "headerLogo"; size: 34 }
            Column {
                Layout.fillWidth: true
                // Long titles shrink a little, then elide, instead of pushing the buttons out;
                // the subtitle wraps (Nastaliq needs a third line at 340 px).
                Layout.preferredWidth: 1
                Text {
                    objectName: "headerTitle"
                    width: parent.width
                    text: Tr.t("v2ray.title")
                    color: Theme.onSurface
                    font.pixelSize: 22
                    font.weight: Font.ExtraBold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 16
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    objectName: "headerSubtitle"
                    width: parent.width
                    text: Tr.t("v2ray.subtitle")
                    color: Theme.secondaryText
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
            }
            SortMenuButton {
                current: V2rayController.sort
                onChosen: order => V2rayController.sort = order
            }
            RefreshButton {
                objectName: "refreshButton"
                onClicked: V2rayController.startReload()
            }
        }

        SavedListMark { text: V2rayController.savedMark }
        ListFilterField {
            visible: screen.mode === "list"
            // The same readable column as the cards.
            Layout.preferredWidth: Math.min(screen.width - 32, Theme.maxContentWidth)
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 4
            filterText: V2rayController.filterText
            onFilterRequested: text => V2rayController.filterText = text
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            OmbrelLoader {
                objectName: "listLoader"
                visible: screen.mode === "loader"
                anchors.centerIn: parent
                size: 104
                label: Tr.t("loader.finding")
            }

            OmbrelStateView {
                objectName: "errorView"
                visible: screen.mode === "error"
                anchors.fill: parent
                iconName: "cloud_off"
                title: Tr.t("v2ray.loadError")
                actionLabel: Tr.t("boot.retry")
                onActionTriggered: V2rayController.startReload()
            }

            OmbrelStateView {
                objectName: "emptyView"
                visible: screen.mode === "empty"
                anchors.fill: parent
                iconName: "bolt"
                title: Tr.t("v2ray.emptyTitle")
                message: Tr.t("v2ray.emptyBody")
            }

            OmbrelListView {
                id: listView
                objectName: "v2rayList"
                visible: screen.mode === "list"
                anchors.fill: parent
                clip: true
                spacing: 14
                boundsBehavior: Flickable.StopAtBounds
                model: V2rayController.shownItems
                cacheBuffer: 800
                ScrollBar.vertical: ScrollBar {}

                onNearEnd: V2rayController.startLoadMore()

                header: Item { width: 1; height: 8 }

                // Qt 6.4 cannot make a bound component (pragma ComponentBehavior: Bound) from a Loader
                // or a view's header or footer ("Cannot instantiate bound component outside its creation
                // context"), so the components below reach this file's ids through their context.
                // qmllint disable unqualified
                delegate: V2rayCard {
                    // The row as a whole: its key role is named "id", which no property can be.
                    required property var model
                    // One readable column, centred on wide windows.
                    width: Math.min(ListView.view.width - 32, Theme.maxContentWidth)
                    x: (ListView.view.width - width) / 2
                    configId: model.id
                    link: model.link
                    percent: model.percent
                    typeLabel: model.typeLabel
                    badgeLabel: model.badgeLabel
                    shortEndpoint: model.shortEndpoint
                    host: model.host
                    port: model.port
                    udp: model.parsed.isUdp
                    country: model.country
                    onActionRequested: (kind, link) => screen.performAction(kind, link)
                    onSnackRequested: text => snackBar.show(text)
                }

                footer: Item {
                    objectName: "spinnerRow"
                    width: listView.width
                    height: V2rayController.loadingMore ? 64 : noMatches.visible ? noMatches.height + 32 : 16
                    OmbrelText {
                        id: noMatches
                        objectName: "filterNoMatches"
                        visible: V2rayController.shownItems.count === 0 && !screen.empty
                                 && V2rayController.filterText.trim() !== ""
                        anchors.centerIn: parent
                        width: parent.width - 48
                        textStyle: "bodyMedium"
                        color: Theme.secondaryText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: Tr.t("filter.noMatches")
                    }
                    BusyIndicator {
                        visible: V2rayController.loadingMore
                        running: visible
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                    }
                }
                // qmllint enable unqualified
            }
        }
    }

    OmbrelSnackBar { id: snackBar; objectName: "snackBar" }
}

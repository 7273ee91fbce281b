import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombrel

// The Telegram proxies tab: header with the sort menu and refresh, the switch between the
// user's own list and the community list, and the list view. Once shown it may show the
// update banner and one in-app notice.
Rectangle {
    id: screen

    property string kind: "my"
    readonly property alias listView: listView
    readonly property alias banner: banner

    objectName: "serversScreen"
    color: Theme.pageBackground

    function _refresh() { listView.reload() }

    function performAction(action, link) {
        AdsService.perform(screen, action, link)
    }

    function _maybeShowUpdateBanner() {
        if (!screen.visible)
            return
        const text = ListsSupport.updateText(Tr.locale)
        if (text === "")
            return
        banner.text = text
        banner.shown = true
    }

    function _maybeShowInAppNotice() {
        Promotions.showNoticeIfAny(screen)
    }

    // Qt 6.4's qmltypes describe Qt.callLater as a property: its lint warning is Qt's.
    Component.onCompleted: Qt.callLater(function() { // qmllint disable type
        screen._maybeShowUpdateBanner()
        screen._maybeShowInAppNotice()
    })

    Connections {
        target: BootController
        function onHasUpdateChanged() {
            if (BootController.hasUpdate)
                screen._maybeShowUpdateBanner()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Above the header, pushing the screen down while shown: the header's controls
        // stay usable.
        UpdateBanner {
            id: banner
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.maxContentWidth + 16
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.topMargin: 8
        }

        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            // Over the column of cards on wide windows.
            Layout.maximumWidth: Theme.maxContentWidth + 8
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            Layout.topMargin: 12
            spacing: 10
            OmbrelMark { objectName: "headerLogo"; size: 34 }
            Column {
                Layout.fillWidth: true
                // Long titles wrap or elide instead of pushing the buttons out.
                Layout.preferredWidth: 1
                Text {
                    objectName: "headerTitle"
                    width: parent.width
                    text: "Ombrel"
                    color: Theme.onSurface
                    font.pixelSize: 22
                    font.weight: Font.ExtraBold
                    horizontalAlignment: Text.AlignLeft
                }
                Text {
                    objectName: "headerSubtitle"
                    width: parent.width
                    text: Tr.t("app.tagline")
                    color: Theme.secondaryText
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
            }
            SortMenuButton {
                current: ProxyController.sort
                onChosen: order => ProxyController.sort = order
            }
            RefreshButton {
                objectName: "refreshButton"
                onClicked: screen._refresh()
            }
        }

        KindSwitch {
            Layout.fillWidth: true
            Layout.maximumWidth: Theme.maxContentWidth
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 16
            Layout.topMargin: 12
            Layout.bottomMargin: 8
            kind: screen.kind
            onChosen: k => screen.kind = k
        }

        SavedListMark { text: screen.kind === "our" ? ProxyController.ourSavedMark : ProxyController.mySavedMark }
        ServerListView {
            id: listView
            Layout.fillWidth: true
            Layout.fillHeight: true
            kind: screen.kind
            onActionRequested: (kind, link) => screen.performAction(kind, link)
        }
    }
}

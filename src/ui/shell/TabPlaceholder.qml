import QtQuick
import Ombrel

// Stands in for a tab page whose screen is not in the program yet: the tab's title over
// a scrollable page like the real ones.
Rectangle {
    id: page

    property string titleKey
    property string iconName: "info"
    readonly property alias flickable: flick

    objectName: "tabPlaceholder"
    color: Theme.pageBackground

    // A readable column on wide windows.
    Item {
        width: Math.min(parent.width, Theme.maxContentWidth)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter

        OmbrelAppBar {
            id: appBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            title: Tr.t(page.titleKey)
        }

        Flickable {
            id: flick
            anchors { left: parent.left; right: parent.right; top: appBar.bottom; bottom: parent.bottom }
            contentHeight: Math.max(height, body.implicitHeight)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            OmbrelStateView {
                id: body
                width: flick.width
                height: Math.max(flick.height, implicitHeight)
                iconName: page.iconName
                title: Tr.t(page.titleKey)
            }
        }
    }
}

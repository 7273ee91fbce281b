import QtQuick
import Ombrel

// Stands in for a tab page whose screen is not in the program yet: the tab's title and
// a plain note, in a scrollable page like the real ones.
Rectangle {
    id: page

    property string titleKey
    property string iconName: "info"
    readonly property alias flickable: flick

    color: Theme.pageBackground

    OmbrelAppBar {
        id: appBar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: Tr.t(page.titleKey)
    }

    Flickable {
        id: flick
        objectName: "placeholderFlickable"
        anchors { left: parent.left; right: parent.right; top: appBar.bottom; bottom: parent.bottom }
        contentHeight: Math.max(height + 1, body.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        OmbrelStateView {
            id: body
            width: flick.width
            height: flick.height
            iconName: page.iconName
            title: Tr.t(page.titleKey)
        }
    }
}

import QtQuick
import QtQuick.Controls
import Ombrel

// A full page pushed over the shell: an app bar whose back control pops it, over one
// scrolling column that stays readable on wide windows.
Rectangle {
    id: page

    property string title: ""
    property real sidePadding: 16
    property real topPadding: 16
    property real bottomPadding: 16
    property real spacing: 0
    default property alias content: column.data
    readonly property alias flickable: flick
    readonly property alias appBar: bar

    color: Theme.pageBackground
    focus: true

    Keys.onEscapePressed: Navigation.pop()
    Keys.onBackPressed: Navigation.pop()

    OmbrelAppBar {
        id: bar
        objectName: "appBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: page.title
        showBack: true
        onBackClicked: Navigation.pop()
    }

    Flickable {
        id: flick
        objectName: "pageFlickable"
        anchors { left: parent.left; right: parent.right; top: bar.bottom; bottom: parent.bottom }
        contentWidth: width
        contentHeight: column.implicitHeight + page.topPadding + page.bottomPadding
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            y: page.topPadding
            width: Math.min(flick.width - 2 * page.sidePadding, Theme.maxContentWidth)
            x: (flick.width - width) / 2
            spacing: page.spacing
        }
    }
}

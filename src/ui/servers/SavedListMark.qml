import QtQuick
import QtQuick.Layouts
import Ombrel

// Over a list shown from its saved copy while the service cannot be reached: how old that
// copy is. Hidden while the list is fresh (empty text). Sizes itself to the column of cards,
// in a Column or a ColumnLayout alike; the window's mirroring puts the icon on the right in
// right-to-left languages.
Rectangle {
    id: mark

    // The controller's mark text ("Offline list, saved 5 m ago"), or empty.
    property string text: ""
    readonly property real columnWidth: parent ? Math.min(parent.width - 32, Theme.maxContentWidth) : 0

    objectName: "savedListMark"
    visible: text !== ""
    width: columnWidth
    x: parent ? (parent.width - width) / 2 : 0
    Layout.preferredWidth: columnWidth
    Layout.alignment: Qt.AlignHCenter
    Layout.bottomMargin: visible ? 8 : 0
    implicitHeight: row.implicitHeight + 16
    radius: 12
    color: Theme.raisedSurface
    border.width: 1
    border.color: Theme.withAlpha(Theme.outline, 0.6)

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        spacing: 10
        MaterialIcon { objectName: "savedListIcon"; name: "cloud_off"; size: 20; color: Theme.secondaryText }
        OmbrelText {
            objectName: "savedListText"
            Layout.fillWidth: true
            textStyle: "bodySmall"
            color: Theme.onSurface
            horizontalAlignment: Text.AlignLeft
            text: mark.text
        }
    }
}

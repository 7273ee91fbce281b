import QtQuick
import QtQuick.Layouts
import Ombrel

// A banner at the top of a screen (not modal) with an update icon, a text and Close.
Rectangle {
    id: banner

    property string text: ""
    property bool shown: false

    objectName: "updateBanner"
    visible: shown
    implicitHeight: row.implicitHeight + 20
    radius: 12
    color: Theme.raisedSurface
    border.width: 1
    border.color: Theme.withAlpha(Theme.outline, 0.6)

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        spacing: 10
        MaterialIcon { name: "system_update"; size: 22; color: Theme.primaryText }
        OmbrelText {
            objectName: "updateText"
            Layout.fillWidth: true
            textStyle: "bodyMedium"
            color: Theme.onSurface
            horizontalAlignment: Text.AlignLeft
            text: banner.text
            maximumLineCount: 3; elide: Text.ElideRight
        }
        TextButton {
            objectName: "closeBanner"
            text: Tr.t("common.close")
            onClicked: banner.shown = false
        }
    }
}

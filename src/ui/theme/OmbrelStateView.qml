import QtQuick
import Ombrel

// An empty or error state: a tinted circle with an icon, a title, an optional message
// and an optional action button, shown when it has a label.
Item {
    id: view

    property string iconName: "info"
    property bool iconOutlined: true
    property string title: ""
    property string message: ""
    property string actionLabel: ""

    signal actionTriggered()

    implicitWidth: column.implicitWidth + 64
    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(view.width - 64, Theme.maxContentWidth)
        spacing: 0

        Rectangle {
            width: 72
            height: 72
            radius: 36
            anchors.horizontalCenter: parent.horizontalCenter
            color: Theme.withAlpha(Theme.primary, 0.12)
            MaterialIcon {
                anchors.centerIn: parent
                name: view.iconName
                outlined: view.iconOutlined
                size: 32
                color: Theme.primaryText
            }
        }
        Item { width: 1; height: 20 }
        OmbrelText {
            width: parent.width
            textStyle: "titleMedium"
            text: view.title
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 8; visible: view.message !== "" }
        OmbrelText {
            visible: view.message !== ""
            width: parent.width
            textStyle: "bodyMedium"
            text: view.message
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 20; visible: actionButton.visible }
        FilledButton {
            id: actionButton
            objectName: "stateAction"
            visible: view.actionLabel !== ""
            width: parent.width
            text: view.actionLabel
            onClicked: view.actionTriggered()
        }
    }
}

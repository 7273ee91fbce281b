import QtQuick
import QtQuick.Controls
import Ombrel

// A modal dialog of the profile actions: a title, a body and one text button that closes
// it. Escape or a click outside close it too.
Dialog {
    id: dialog

    property string titleText: ""
    property string buttonText: Tr.t("common.close")
    default property alias bodyItems: bodyHolder.data

    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: parent ? Math.min(parent.width - 48, 360) : 320
    padding: 24

    background: Rectangle {
        radius: 28
        color: Theme.surface
    }
    Overlay.modal: Rectangle { color: Theme.withAlpha("black", 0.5) }

    header: null
    contentItem: Column {
        spacing: 16
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true

        OmbrelText {
            width: parent.width
            textStyle: "headlineSmall"
            text: dialog.titleText
            horizontalAlignment: Text.AlignLeft
        }
        Item {
            id: bodyHolder
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
        Item {
            width: parent.width
            height: closeButton.implicitHeight
            TextButton {
                id: closeButton
                objectName: "dialogButton"
                anchors.right: parent.right
                text: dialog.buttonText
                onClicked: dialog.close()
            }
        }
    }
}

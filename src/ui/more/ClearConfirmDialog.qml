import QtQuick
import QtQuick.Controls
import Ombrel

// Asks before clearing stored data. Only the Clear action answers yes (`confirmed`);
// Cancel, a tap outside or Escape leave everything as it is.
Dialog {
    id: dialog

    property string titleText: ""
    property string bodyText: ""
    signal confirmed()

    modal: true
    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: parent ? Math.min(parent.width - 48, 360) : 320
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle { radius: 28; color: Theme.surface }
    Overlay.modal: Rectangle { color: Theme.withAlpha("black", 0.5) }

    onAccepted: confirmed()

    contentItem: Column {
        spacing: 16
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true

        OmbrelText {
            width: dialog.availableWidth
            textStyle: "headlineSmall"
            text: dialog.titleText
            horizontalAlignment: Text.AlignLeft
        }
        OmbrelText {
            width: dialog.availableWidth
            textStyle: "bodyMedium"
            text: dialog.bodyText
            horizontalAlignment: Text.AlignLeft
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TextButton {
                objectName: "cancelButton"
                text: Tr.t("common.cancel")
                anchors.verticalCenter: parent.verticalCenter
                onClicked: dialog.reject()
            }
            FilledButton {
                objectName: "clearButton"
                implicitHeight: 44
                text: Tr.t("common.clear")
                anchors.verticalCenter: parent.verticalCenter
                onClicked: dialog.accept()
            }
        }
    }
}

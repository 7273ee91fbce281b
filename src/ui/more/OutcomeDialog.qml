import QtQuick
import QtQuick.Controls
import Ombrel

// A modal alert with one message and an OK action; a tap outside closes it too.
Dialog {
    id: dialog

    property string message: ""

    function show(text) {
        message = text
        open()
    }

    modal: true
    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: parent ? Math.min(parent.width - 48, 360) : 320
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle { radius: 28; color: Theme.surface }
    Overlay.modal: Rectangle { color: Theme.withAlpha("black", 0.5) }

    contentItem: Column {
        spacing: 16
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true

        OmbrelText {
            objectName: "outcomeText"
            width: dialog.availableWidth
            textStyle: "bodyMedium"
            color: Theme.onSurface
            text: dialog.message
            horizontalAlignment: Text.AlignLeft
        }
        Item {
            width: dialog.availableWidth
            height: okButton.implicitHeight
            TextButton {
                id: okButton
                objectName: "okButton"
                anchors.right: parent.right
                text: Tr.t("common.ok")
                onClicked: dialog.close()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Ombrel

// The modal progress dialog shown while a form is being sent; only the send's end closes it.
Dialog {
    id: dialog

    property string message: ""

    modal: true
    closePolicy: Popup.NoAutoClose
    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: parent ? Math.min(parent.width - 48, 320) : 300
    padding: 24

    background: Rectangle { radius: 28; color: Theme.surface }
    Overlay.modal: Rectangle { color: Theme.withAlpha("black", 0.5) }

    contentItem: Row {
        spacing: 20
        LayoutMirroring.enabled: Tr.rtl
        OmbrelLoader {
            size: 32
            anchors.verticalCenter: parent.verticalCenter
        }
        OmbrelText {
            textStyle: "titleMedium"
            text: dialog.message
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}

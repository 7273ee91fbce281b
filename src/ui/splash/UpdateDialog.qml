import QtQuick
import QtQuick.Controls
import Ombrel

// "Update required": modal, not closed by a click outside or Escape; Exit is the only
// way on, and it ends the application.
Dialog {
    id: dialog

    objectName: "updateDialog"
    modal: true
    closePolicy: Popup.NoAutoClose
    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: parent ? Math.min(parent.width - 48, 360) : 320
    padding: 24
    topPadding: 24

    // Off only where the host must survive (tests).
    property bool quitOnExit: true

    signal exitRequested()
    onExitRequested: if (quitOnExit) Qt.quit()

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
            text: Tr.t("update.title")
            horizontalAlignment: Text.AlignLeft
        }
        OmbrelText {
            width: parent.width
            textStyle: "bodyMedium"
            text: Tr.t("update.body")
            horizontalAlignment: Text.AlignLeft
        }
        Item {
            width: parent.width
            height: exitButton.implicitHeight
            TextButton {
                id: exitButton
                objectName: "exitButton"
                anchors.right: parent.right
                text: Tr.t("common.exit")
                onClicked: dialog.exitRequested()
            }
        }
    }
}

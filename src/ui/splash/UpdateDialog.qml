import QtQuick
import QtQuick.Controls
import Ombrel

// "Update required": modal, not closed by a click outside or Escape; Exit is the only
// way on, and it ends the application.
OmbrelDialog {
    id: dialog

    objectName: "updateDialog"
    closePolicy: Popup.NoAutoClose

    // Off only where the host must survive (tests).
    property bool quitOnExit: true

    signal exitRequested()
    onExitRequested: if (quitOnExit) Qt.quit()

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
            height: childrenRect.height
            TextButton {
                objectName: "exitButton"
                anchors.right: parent.right
                text: Tr.t("common.exit")
                onClicked: dialog.exitRequested()
            }
        }
    }
}

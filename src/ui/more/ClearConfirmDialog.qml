import QtQuick
import Ombrel

// Asks before clearing stored data. Only the Clear action answers yes (`confirmed`);
// Cancel, a tap outside or Escape leave everything as it is.
OmbrelDialog {
    id: dialog

    property string titleText: ""
    property string bodyText: ""
    signal confirmed()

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

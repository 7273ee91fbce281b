import QtQuick
import Ombrel

// A modal alert with one message and an OK action; a tap outside closes it too.
OmbrelDialog {
    id: dialog

    property string message: ""

    function show(text) {
        message = text
        open()
    }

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
            height: childrenRect.height
            TextButton {
                objectName: "okButton"
                anchors.right: parent.right
                text: Tr.t("common.ok")
                onClicked: dialog.close()
            }
        }
    }
}

import QtQuick
import Ombrel

// A modal dialog of the profile actions: a title, a body and one text button that closes
// it. Escape or a click outside close it too.
OmbrelDialog {
    id: dialog

    property string titleText: ""
    property string buttonText: Tr.t("common.close")
    default property alias bodyItems: bodyHolder.data

    // Built outside the deferred contentItem, so that its parts can have ids.
    readonly property Item _face: Column {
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
            height: childrenRect.height
            TextButton {
                objectName: "dialogButton"
                anchors.right: parent.right
                text: dialog.buttonText
                onClicked: dialog.close()
            }
        }
    }
    contentItem: dialog._face
}

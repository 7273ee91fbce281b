import QtQuick
import QtQuick.Controls
import Ombrel

// Told once: the preference file could not be read, the program started with fresh
// settings, and the old file waits where the path says.
OmbrelDialog {
    id: dialog

    objectName: "keptAsideDialog"
    closePolicy: Popup.NoAutoClose

    // Where the damaged file went.
    property string path

    // The user has read it.
    signal acknowledged()
    onClosed: acknowledged()

    contentItem: Column {
        spacing: 16
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true

        OmbrelText {
            objectName: "keptAsideTitle"
            width: parent.width
            textStyle: "headlineSmall"
            text: Tr.t("store.keptAsideTitle")
            horizontalAlignment: Text.AlignLeft
        }
        OmbrelText {
            objectName: "keptAsideBody"
            width: parent.width
            textStyle: "bodyMedium"
            text: Tr.t("store.keptAsideBody")
            horizontalAlignment: Text.AlignLeft
        }
        // A path reads left to right in every language, and can be copied.
        TextEdit {
            objectName: "keptAsidePath"
            width: parent.width
            wrapMode: TextEdit.WrapAnywhere
            readOnly: true
            selectByMouse: true
            text: "\u200e" + dialog.path
            color: Theme.onSurface
            selectionColor: Theme.primary
            font.family: "monospace"
            font.pixelSize: 13
        }
        Item {
            width: parent.width
            height: childrenRect.height
            TextButton {
                objectName: "keptAsideOk"
                anchors.right: parent.right
                text: Tr.t("common.ok")
                onClicked: dialog.close()
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import Ombrel

// The modal progress dialog shown while a form is being sent; only the send's end closes it.
OmbrelDialog {
    id: dialog

    property string message: ""

    closePolicy: Popup.NoAutoClose
    maxWidth: 320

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

import QtQuick
import QtQuick.Controls
import Ombrel

// The theme's floating snack bar: raised surface, on-surface text, radius 12. show()
// replaces whatever is shown and hides after four seconds, or at once when clicked with
// either button (it may cover a card's buttons or the spot a right-click aims at). Screen
// readers are told.
Popup {
    id: popup

    property string message: ""
    property int duration: 4000

    function show(text) {
        message = text
        hideTimer.restart()
        open()
    }

    parent: Overlay.overlay
    x: (parent ? parent.width - width : 0) / 2
    y: parent ? parent.height - height - bottomMargin - 16 : 0
    width: parent ? Math.min(parent.width - 32, Theme.maxContentWidth) : 320
    bottomMargin: 80
    padding: 0
    closePolicy: Popup.NoAutoClose
    modal: false
    focus: false

    Timer {
        id: hideTimer
        interval: popup.duration
        onTriggered: popup.close()
    }

    contentItem: Text {
        // Popups live outside the mirrored screens.
        LayoutMirroring.enabled: Tr.rtl
        Accessible.role: Accessible.AlertMessage
        Accessible.name: popup.message
        text: popup.message
        color: Theme.onSurface
        font.pixelSize: 14
        wrapMode: Text.Wrap
        padding: 16
        horizontalAlignment: Text.AlignLeft

        TapHandler {
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onTapped: popup.close()
        }
    }

    background: Rectangle {
        radius: 12
        color: Theme.raisedSurface
        border.width: 1
        border.color: Theme.withAlpha(Theme.outline, 0.6)
    }

    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }
}

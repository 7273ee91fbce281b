import QtQuick
import QtQuick.Controls
import Ombrel

// A vertically scrolling page for the desktop: the mouse wheel, the arrow keys, Page Up
// and Page Down, Home and End all scroll it, and a thin scroll bar shows where it is.
Flickable {
    id: page

    // One arrow-key step.
    property real step: 48

    function scrollBy(dy) {
        const max = Math.max(0, contentHeight - height)
        contentY = Math.max(0, Math.min(max, contentY + dy))
    }

    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    activeFocusOnTab: true

    Keys.onUpPressed: scrollBy(-step)
    Keys.onDownPressed: scrollBy(step)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_PageDown || (event.key === Qt.Key_Space && !(event.modifiers & Qt.ShiftModifier)))
            scrollBy(height * 0.9)
        else if (event.key === Qt.Key_PageUp || event.key === Qt.Key_Space)
            scrollBy(-height * 0.9)
        else if (event.key === Qt.Key_Home)
            contentY = 0
        else if (event.key === Qt.Key_End)
            scrollBy(contentHeight)
        else
            return
        event.accepted = true
    }

    OmbrelFocusReveal { flickable: page }

    ScrollBar.vertical: ScrollBar {
        policy: page.contentHeight > page.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }
}

import QtQuick

// Scrolls a Flickable (a page, a list) so that a control inside it that takes the keyboard
// focus is drawn whole: Tab may land on a row below the fold or on a row the list made
// ahead of the viewport. The row keeps being followed while it holds the focus, so a list
// that re-sorts itself (fresh probes) or a view that shrinks does not carry the focus out
// of sight.
Item {
    id: reveal

    required property Flickable flickable
    property real margin: 8
    // The focused control and its row (the child of the content item that moves).
    property Item followed: null
    property Item followedRow: null

    function revealIfKeyboard(item) {
        if (item && item.activeFocus && item["visualFocus"] === true) {
            show(item)
            followed = item
            followedRow = rowOf(item)
        } else {
            followed = null
            followedRow = null
        }
    }

    function rowOf(item) {
        let up = item
        while (up && up.parent !== flickable.contentItem)
            up = up.parent
        return up
    }

    // A row moves while its ListView lays it out. Scrolling from inside that pass leaves the
    // view's culling computed for the old viewport, so the row scrolled into sight stays
    // undrawn (Qt 6.4): scroll once the pass is over.
    Connections {
        target: reveal.followedRow
        function onYChanged() { afterLayout.restart() }
    }
    // Also when the view itself shrinks (a banner shown late above it).
    Connections {
        target: reveal.flickable
        function onHeightChanged() { afterLayout.restart() }
    }
    Timer {
        id: afterLayout
        interval: 0
        onTriggered: {
            if (reveal.followed && reveal.followed.activeFocus)
                reveal.show(reveal.followed)
        }
    }

    function show(item) {
        const f = flickable
        if (!item || !f || !f.visible)
            return
        let up = item
        while (up && up !== f.contentItem)
            up = up.parent
        if (!up)
            return
        const r = item.mapToItem(f.contentItem, 0, 0, item.width, item.height)
        const top = f.originY
        const bottom = f.originY + Math.max(0, f.contentHeight - f.height)
        if (r.y - margin < f.contentY)
            f.contentY = Math.max(top, r.y - margin)
        else if (r.y + r.height + margin > f.contentY + f.height)
            f.contentY = Math.min(bottom, Math.max(top, r.y + r.height + margin - f.height))
    }

    Connections {
        target: reveal.Window.window
        function onActiveFocusItemChanged() {
            const w = reveal.Window.window
            const item = w ? w.activeFocusItem : null
            // Only a control the keyboard moved to: a click lands on what is already shown,
            // and focus handed to a page or list on showing it must not scroll it. Judged once
            // the item's own focus bindings have caught up with the window's.
            // Qt 6.4's qmltypes describe Qt.callLater as a property: its lint warning is Qt's.
            if (item)
                Qt.callLater(reveal.revealIfKeyboard, item) // qmllint disable type
        }
    }
}

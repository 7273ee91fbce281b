import QtQuick

// A ListView over a model that gains rows while the user is scrolled into it (pages merged
// into a sorted list, entries arriving). Qt 6.4's ListView can drop every visible row when
// one layout pass applies a run of rows inserted among the visible ones together with rows
// added after them, leaving an empty view until the list is rebuilt. Laying out after each
// insertion keeps every pass to one. Moves and removals are left batched: a re-sort moves
// hundreds of rows, and they do not trigger the fault.
//
// Scrolling to within 400 pixels of the end emits nearEnd, where a paged list asks for its
// next page.
//
// Page Up/Down, Home and End scroll it, whether the list or a control on one of its rows
// has the keyboard focus (a row's unhandled keys reach the list).
ListView {
    id: list

    // The user has scrolled away from the top (content that arrives or settles does not count).
    property bool userScrolled: false

    signal nearEnd()

    // Content that arrives or settles also moves contentY; such a move is not a scroll.
    property real _pixels: 0
    property int _seenCount: 0
    onContentYChanged: {
        const pixels = contentY - originY
        const contentMoved = count !== _seenCount
        _seenCount = count
        const scrolled = pixels !== _pixels
        _pixels = pixels
        if (!visible || contentHeight <= 0 || contentMoved || !scrolled)
            return
        userScrolled = pixels > 1
        if ((contentHeight - height) - pixels <= 400)
            nearEnd()
    }

    function scrollPage(pages) {
        const top = originY
        const bottom = originY + Math.max(0, contentHeight - height)
        contentY = Math.max(top, Math.min(bottom, contentY + pages * height * 0.9))
    }

    Keys.onPressed: event => {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier))
            return
        if (event.key === Qt.Key_PageDown)
            scrollPage(1)
        else if (event.key === Qt.Key_PageUp)
            scrollPage(-1)
        else if (event.key === Qt.Key_Home)
            positionViewAtBeginning()
        else if (event.key === Qt.Key_End)
            positionViewAtEnd()
        else
            return
        event.accepted = true
    }

    OmbrelFocusReveal { flickable: list }

    Connections {
        target: list.model
        ignoreUnknownSignals: true
        function onRowsInserted() { list.forceLayout() }
    }
}

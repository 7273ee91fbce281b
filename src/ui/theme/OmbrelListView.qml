import QtQuick

// A ListView over a model that gains rows while the user is scrolled into it (pages merged
// into a sorted list, entries arriving). Qt 6.4's ListView can drop every visible row when
// one layout pass applies a run of rows inserted among the visible ones together with rows
// added after them, leaving an empty view until the list is rebuilt. Laying out after each
// insertion keeps every pass to one. Moves and removals are left batched: a re-sort moves
// hundreds of rows, and they do not trigger the fault.
ListView {
    id: list

    Connections {
        target: list.model
        ignoreUnknownSignals: true
        function onRowsInserted() { list.forceLayout() }
    }
}

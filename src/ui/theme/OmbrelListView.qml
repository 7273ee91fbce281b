import QtQuick

// A ListView over a model that changes row by row while the user is scrolled into it
// (pages merged into a sorted list, entries arriving). Qt 6.4's ListView can drop every
// visible row when one layout pass applies a run of rows inserted among the visible ones
// together with rows added after them, leaving an empty view until the list is rebuilt.
// Laying out after each change keeps every pass to a single change.
ListView {
    id: list

    Connections {
        target: list.model
        ignoreUnknownSignals: true
        function onRowsInserted() { list.forceLayout() }
        function onRowsRemoved() { list.forceLayout() }
        function onRowsMoved() { list.forceLayout() }
    }
}

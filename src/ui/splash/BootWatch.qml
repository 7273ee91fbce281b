import QtQuick
import Ombrel

// Follows the boot for the rest of the run: each route it names replaces the current
// screen, and a forced update opens the exit-only dialog on top of everything.
QtObject {
    id: watch

    property QtObject boot
    property Item dialogHost
    property UpdateDialog dialog: null

    function openUpdateDialog() {
        if (!dialog)
            dialog = dialogComponent.createObject(dialogHost)
        dialog.open()
    }

    property Component dialogComponent: Component { UpdateDialog {} }

    property Connections bootConnections: Connections {
        target: watch.boot
        function onNextRouteChanged() {
            if (watch.boot.nextRoute)
                Navigation.replace(watch.boot.nextRoute)
        }
        function onForceUpdateChanged() {
            if (watch.boot.forceUpdate)
                watch.openUpdateDialog()
        }
    }
}

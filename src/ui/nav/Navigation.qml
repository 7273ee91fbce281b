pragma Singleton
import QtQuick

// The root navigator as seen from code that holds no screen: requests to replace the
// current route, push one or pop. They do nothing (and return false) until a navigator
// has attached.
QtObject {
    id: nav

    property QtObject navigator: null
    readonly property bool hasNavigator: navigator !== null

    signal replaceRequested(string route)
    signal pushRequested(string route, var args)
    signal popRequested()

    function attach(n) { navigator = n }
    function detach(n) { if (navigator === n) navigator = null }

    function replace(route) {
        if (!hasNavigator)
            return false
        replaceRequested(route)
        return true
    }
    function push(route, args) {
        if (!hasNavigator)
            return false
        pushRequested(route, args === undefined ? {} : args)
        return true
    }
    function pop() {
        if (!hasNavigator)
            return false
        popRequested()
        return true
    }
}

import QtQuick

// Fires `done` once, after the first frame of the window that shows `target` has been
// presented.
QtObject {
    id: hook

    required property Item target
    property bool fired: false
    signal done()

    readonly property Connections _watch: Connections {
        target: hook.fired ? null : hook.target.Window.window
        function onFrameSwapped() {
            if (hook.fired)
                return
            hook.fired = true
            hook.done()
        }
    }
}

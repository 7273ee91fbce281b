import QtQuick
import QtQuick.Templates as T

// The keyboard focus around a modal popup opened from the keyboard, as desktop dialogs keep
// it: its first control shows the focus ring when it opens, and the control that opened it
// gets the focus and its ring back when it closes. A popup opened by a click or by the app
// itself leaves the focus as Qt sets it. Placed anywhere inside the popup (it draws nothing).
Item {
    id: keeper

    required property T.Popup popup

    visible: false

    property Item _opener: null
    property Window _window: null

    // A control draws its ring for keyboard focus reasons only.
    function _keyboardFocused(item) {
        return !!item && item["visualFocus"] === true
    }
    function _isControl(item) {
        return !!item && item["visualFocus"] !== undefined
    }
    function _showRing(item) {
        item["focusReason"] = Qt.TabFocusReason
    }

    function _inside(item) {
        const root = popup.contentItem ? popup.contentItem.parent : null
        for (let up = item; up; up = up.parent)
            if (up === root)
                return true
        return false
    }

    Connections {
        target: keeper.popup
        function onAboutToShow() {
            // The popup's own items are not in the window yet: ask the item it opens over.
            const host = keeper.popup.parent
            keeper._window = host ? host.Window.window : null
            const item = keeper._window ? keeper._window.activeFocusItem : null
            keeper._opener = keeper._keyboardFocused(item) ? item : null
        }
        function onOpened() {
            if (!keeper._opener || !keeper.popup.contentItem || !keeper._window)
                return
            // The control the popup chose to focus (its reason made keyboard-like, so that
            // it draws its ring), else its first control.
            const now = keeper._window.activeFocusItem
            if (keeper._isControl(now) && keeper._inside(now)) {
                keeper._showRing(now)
                return
            }
            const first = keeper.popup.contentItem.nextItemInFocusChain(true)
            if (first && keeper._inside(first))
                first.forceActiveFocus(Qt.TabFocusReason)
        }
        function onClosed() {
            const opener = keeper._opener
            keeper._opener = null
            if (!opener || !opener.visible || !opener.enabled || !keeper._window)
                return
            // Not when what the popup did moved the focus on (another popup, a page).
            const now = keeper._window.activeFocusItem
            if (now === opener)
                keeper._showRing(opener)
            else if (now === null || now === keeper._window.contentItem)
                opener.forceActiveFocus(Qt.TabFocusReason)
        }
    }
}

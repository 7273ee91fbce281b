pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Ombrel

// The one window: a portrait-shaped, resizable frame around the root navigator.
ApplicationWindow {
    id: window

    width: 420
    height: Math.min(860, Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight - 40 : 860)
    minimumWidth: 340
    minimumHeight: 520
    visible: true
    title: "Ombrel"
    color: Theme.pageBackground
    // Qt 6.4's qmltypes lack QLocale, the type of this property: its lint warning is Qt's.
    locale: Qt.locale(Tr.locale) // qmllint disable type

    palette {
        window: Theme.pageBackground
        windowText: Theme.onSurface
        base: Theme.surface
        text: Theme.onSurface
        button: Theme.raisedSurface
        buttonText: Theme.onSurface
        highlight: Theme.primary
        highlightedText: Theme.onPrimaryText
        placeholderText: Theme.secondaryText
    }

    // Replaces the current screen with a route (the self-test drives the screens this way).
    function navigate(route) { return router.replaceRoute(route) }
    readonly property Item currentScreen: router.currentItem

    // One sequence: StandardKey.Quit is Ctrl+Q on Linux too, and two bindings of one key
    // are ambiguous and never fire. Quitting closes the window, so it ends the way closing
    // it does (pending saves are flushed on the way out).
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: window.close()
    }

    // Ctrl+1 … Ctrl+5 show the tabs of the home screen in bar order.
    Repeater {
        model: 5
        delegate: Item {
            id: tabKey
            required property int index
            Shortcut {
                sequence: "Ctrl+" + (tabKey.index + 1)
                enabled: !!window.currentScreen && window.currentScreen.objectName === "shell"
                onActivated: (window.currentScreen as OmbrelShell).go(tabKey.index)
            }
        }
    }

    // The Menu key and Shift+F10 open the context menu of the card that holds the focus or,
    // with no card focused, of the first card drawn on the screen shown.
    Shortcut {
        sequences: ["Menu", "Shift+F10"]
        enabled: !!window.currentScreen
        onActivated: {
            const card = window._menuCardOf(window.activeFocusItem)
                         || window._firstDrawnCard(window.currentScreen)
            if (card)
                card.openContextMenu(card.width / 2, Math.min(card.height / 2, 60), true)
        }
    }
    function _menuCardOf(item) {
        for (let it = item; it; it = it.parent)
            if (typeof it.openContextMenu === "function")
                return it
        return null
    }
    // The part of an item drawn in the window: its rectangle cut by every clipping parent.
    function _drawnRect(item) {
        const r = item.mapToItem(null, 0, 0, item.width, item.height)
        let left = Math.max(0, r.x), top = Math.max(0, r.y)
        let right = Math.min(window.width, r.x + r.width), bottom = Math.min(window.height, r.y + r.height)
        for (let p = item.parent; p; p = p.parent) {
            if (!p.clip)
                continue
            const c = p.mapToItem(null, 0, 0, p.width, p.height)
            left = Math.max(left, c.x)
            top = Math.max(top, c.y)
            right = Math.min(right, c.x + c.width)
            bottom = Math.min(bottom, c.y + c.height)
        }
        return { left: left, top: top, width: right - left, height: bottom - top }
    }
    // In reading order: the highest card at least half drawn (or filling the view), then
    // the one at the reading start.
    function _firstDrawnCard(root) {
        let best = null
        let bestRect = null
        const visit = item => {
            if (!item.visible || item.opacity <= 0)
                return
            if (typeof item.openContextMenu === "function") {
                const r = window._drawnRect(item)
                if (r.width > 0 && r.height >= Math.min(item.height, window.height) / 2) {
                    const start = Tr.rtl ? -(r.left + r.width) : r.left
                    const bestStart = bestRect ? (Tr.rtl ? -(bestRect.left + bestRect.width) : bestRect.left) : 0
                    if (!bestRect || r.top < bestRect.top - 1 || (Math.abs(r.top - bestRect.top) <= 1 && start < bestStart)) {
                        best = item
                        bestRect = r
                    }
                }
                return
            }
            for (let i = 0; i < item.children.length; ++i)
                visit(item.children[i])
        }
        if (root)
            visit(root)
        return best
    }

    Shortcut {
        sequences: ["F1", "Ctrl+?"]
        onActivated: shortcutsSheet.open()
    }

    ShortcutsSheet {
        id: shortcutsSheet
        objectName: "shortcutsSheet"
    }

    Router {
        id: router
        objectName: "router"
        anchors.fill: parent
        focus: true
    }

    // Dialogs, snack bars and the share sheet of profile actions, above any screen.
    ActionHost {
        anchors.fill: parent
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true
    }
}

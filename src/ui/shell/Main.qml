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
    locale: Qt.locale(Tr.locale)

    palette {
        window: Theme.pageBackground
        windowText: Theme.onSurface
        base: Theme.surface
        text: Theme.onSurface
        button: Theme.raisedSurface
        buttonText: Theme.onSurface
        highlight: Theme.primary
        highlightedText: Theme.onPrimary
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

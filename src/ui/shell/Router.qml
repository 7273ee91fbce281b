import QtQuick
import QtQuick.Controls
import Ombrel

// The root navigator: named routes on a stack, with replace-current, push and pop. It
// attaches to Navigation so code without a screen can change the route.
StackView {
    id: stack

    readonly property var routes: ({
        "/": splashRoute,
        "/Onboarding": onboardingRoute,
        "/HomeScreen": shellRoute,
        "/Activity": activityRoute,
        "/About": aboutRoute,
        "/Transparency": transparencyRoute,
        "/Invite": inviteRoute,
        "/SendProxy": sendProxyRoute,
        "/Feedback": feedbackRoute,
        "/Troubleshooting": troubleshootingRoute,
        "/Web": webRoute
    })
    property string initialRoute: "/"
    property string currentRoute: ""

    // Right-to-left languages mirror every screen, switching live with the language.
    LayoutMirroring.enabled: Tr.rtl
    LayoutMirroring.childrenInherit: true

    function componentFor(route) {
        const c = routes[route]
        if (!c)
            console.warn("Router: unknown route", route)
        return c
    }
    function replaceRoute(route) {
        const c = componentFor(route)
        if (!c)
            return false
        currentRoute = route
        if (depth === 0)
            push(c, {}, StackView.Immediate)
        else
            replace(currentItem, c, {}, StackView.ReplaceTransition)
        return true
    }
    function pushRoute(route, args) {
        const c = componentFor(route)
        if (!c)
            return false
        currentRoute = route
        _openers.push(_keyboardFocus())
        push(c, args || {})
        return true
    }
    function popRoute() {
        if (depth <= 1)
            return
        const opener = _openers.pop()
        pop()
        if (opener && opener.visible && opener.enabled)
            _refocus(opener)
    }

    // A page opened from the keyboard gives the focus and its ring back to the control that
    // opened it when it closes, as a desktop window does; one opened by a click does not.
    property var _openers: []
    function _keyboardFocus() {
        const w = stack.Window.window
        const item = w ? w.activeFocusItem : null
        return _isKeyboardFocused(item) ? item : null
    }
    function _isKeyboardFocused(item) {
        return !!item && item["visualFocus"] === true
    }
    function _refocus(item) {
        item.forceActiveFocus(Qt.TabFocusReason)
        // Already focused again by the stack: only its reason changes, so it draws its ring.
        item["focusReason"] = Qt.TabFocusReason
    }

    Component.onCompleted: {
        replaceRoute(initialRoute)
        Navigation.attach(stack)
    }
    Component.onDestruction: Navigation.detach(stack)

    Connections {
        target: Navigation
        function onReplaceRequested(route) { stack.replaceRoute(route) }
        function onPushRequested(route, args) { stack.pushRoute(route, args) }
        function onPopRequested() { stack.popRoute() }
    }

    Component { id: splashRoute; SplashScreen {} }
    Component { id: onboardingRoute; OnboardingScreen {} }
    Component { id: shellRoute; OmbrelShell {} }
    Component { id: activityRoute; ActivityScreen {} }
    Component { id: aboutRoute; AboutScreen {} }
    Component { id: transparencyRoute; TransparencyScreen {} }
    Component { id: inviteRoute; InviteFriend {} }
    Component { id: sendProxyRoute; SendProxyScreen {} }
    Component { id: feedbackRoute; FeedbackScreen {} }
    Component { id: troubleshootingRoute; TroubleshootingScreen {} }
    Component { id: webRoute; WebViewExample {} }

    // A quick cross-fade between screens.
    replaceEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
    replaceExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200 } }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Ombrel

// "Featured": the home promotions as an endless carousel that moves on by itself every
// 6 seconds while there is more than one. Nothing at all (no height) without promotions.
Item {
    id: root

    objectName: "promoCard"
    // Replaceable in tests and the gallery; the application uses the shared object. Untyped
    // on purpose: a stand-in is any object with `home`, refresh() and openHome().
    property var promotions: Promotions
    // Automatic advance; the timings are the carousel's (tests shorten the move).
    property int advanceInterval: 6000
    property int moveDuration: 800
    // Whether the card is inside its list's viewport; the list that scrolls it sets this.
    property bool inView: true

    readonly property int slideCount: view.count
    readonly property int currentIndex: view.currentIndex
    readonly property bool autoAdvancing: advanceTimer.running
    readonly property bool moving: move.running

    // The next slide, wrapping after the last.
    function advance() {
        if (view.count < 2)
            return
        startMove(1, false)
    }
    // Moves to `index` by the shorter way round, pausing the automatic advance meanwhile.
    function goTo(index) {
        if (view.count < 2 || index === view.currentIndex)
            return
        let step = ((index - view.currentIndex) % view.count + view.count) % view.count
        if (step > view.count / 2)
            step -= view.count
        startMove(step, true)
    }
    function startMove(step, byDot) {
        move.stop()
        move.byDot = byDot
        // Increasing the index means decreasing the path offset.
        move.from = view.offset
        move.to = Math.round(view.offset) - step
        move.start()
    }

    implicitHeight: view.count > 0 ? card.implicitHeight + 16 : 0
    visible: view.count > 0

    Component.onCompleted: if (promotions && promotions.refresh) promotions.refresh()

    OmbrelCard {
        id: card
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 16; rightMargin: 16; topMargin: 8 }
        padding: 14

        Column {
            width: parent.width

            RowLayout {
                width: parent.width
                spacing: 8
                MaterialIcon {
                    name: "local_offer"
                    size: 20
                    color: Theme.primaryText
                }
                OmbrelText {
                    Layout.fillWidth: true
                    textStyle: "titleMedium"
                    text: Tr.t("ads.featured")
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                Rectangle {
                    implicitWidth: pill.implicitWidth + 16
                    implicitHeight: pill.implicitHeight + 6
                    radius: height / 2
                    color: Theme.withAlpha(Theme.secondary, 0.16)
                    Text {
                        id: pill
                        anchors.centerIn: parent
                        text: Tr.t("ads.sponsored")
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        color: Theme.withAlpha(Theme.onSurface, 0.7)
                    }
                }
            }

            Item { width: 1; height: 12 }

            PathView {
                id: view
                objectName: "promoCarousel"
                width: parent.width
                height: 250
                clip: true
                model: root.promotions ? root.promotions.home : null
                interactive: count > 1
                snapMode: PathView.SnapOneItem
                highlightRangeMode: PathView.StrictlyEnforceRange
                preferredHighlightBegin: 0.5
                preferredHighlightEnd: 0.5
                highlightMoveDuration: root.moveDuration
                // One slide per view width, the slide in view at the middle of the path; the
                // next slide comes from the end side (the left in right-to-left languages).
                readonly property real halfPath: Math.max(1, count) * width / 2
                readonly property real pathSign: root.LayoutMirroring.enabled ? -1 : 1
                path: Path {
                    startX: view.width / 2 - view.pathSign * view.halfPath
                    startY: view.height / 2
                    PathLine {
                        x: view.width / 2 + view.pathSign * view.halfPath
                        y: view.height / 2
                    }
                }
                delegate: PromoSlide {
                    width: view.width
                    height: view.height
                    onOpenRequested: (adId) => root.promotions.openHome(root, adId)
                }

                onDraggingChanged: if (dragging) move.stop()

                PointHandler { id: touch }
            }

            Item { width: 1; height: 10; visible: view.count > 1 }

            Row {
                objectName: "promoDots"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.count > 1
                Repeater {
                    model: view.count > 1 ? view.count : 0
                    delegate: Item {
                        id: dot
                        required property int index
                        readonly property bool current: index === view.currentIndex
                        width: shape.width + 6
                        height: 7
                        Rectangle {
                            id: shape
                            anchors.centerIn: parent
                            width: dot.current ? 18 : 7
                            height: 7
                            radius: 3.5
                            color: dot.current ? Theme.primary : Theme.outline
                            Behavior on width { NumberAnimation { duration: 250 } }
                            Behavior on color { ColorAnimation { duration: 250 } }
                        }
                        TapHandler { onTapped: root.goTo(dot.index) }
                    }
                }
            }
        }
    }

    NumberAnimation {
        id: move
        property bool byDot: false
        target: view
        property: "offset"
        duration: root.moveDuration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.4, 0.0, 0.2, 1.0, 1.0, 1.0]
    }

    Timer {
        id: advanceTimer
        interval: root.advanceInterval
        repeat: true
        // Not while the window is minimised or hidden: nobody sees it move there.
        running: view.count > 1 && root.visible && root.inView && !touch.active && !view.dragging
                 && !(move.running && move.byDot) && !view.activeFocus
                 && root.Window.visibility !== Window.Minimized && root.Window.visibility !== Window.Hidden
        onTriggered: root.advance()
    }
}

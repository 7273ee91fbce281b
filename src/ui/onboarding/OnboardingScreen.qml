pragma ComponentBehavior: Bound
import QtQuick
import Ombrel

// Route "/Onboarding": three pages about the product, its privacy promise and the user's
// control. Skip (any page) or the main button on the last page stores the onboarding
// flag and opens the home screen.
Rectangle {
    id: screen
    objectName: "onboardingScreen"

    // The page the view has settled on.
    property int currentIndex: 0
    readonly property int pageCount: pages.length
    readonly property var pages: [
        { icon: "hub", titleKey: "onboarding.p1.title", bodyKey: "onboarding.p1.body" },
        { icon: "shield_moon", titleKey: "onboarding.p2.title", bodyKey: "onboarding.p2.body" },
        { icon: "tune", titleKey: "onboarding.p3.title", bodyKey: "onboarding.p3.body" }
    ]

    color: Theme.pageBackground
    focus: true

    function next() {
        if (currentIndex >= pageCount - 1)
            finish()
        else
            pager.animateTo(currentIndex + 1)
    }

    function finish() {
        flow.finish()
    }

    // Shows page `index` at once, without the slide.
    function showPage(index) {
        pager.forceLayout()
        pager.positionViewAtIndex(index, ListView.Beginning)
        currentIndex = index
    }

    OnboardingFlow {
        id: flow
        onFinished: Navigation.replace("/HomeScreen")
    }

    Keys.onRightPressed: pager.animateTo(LayoutMirroring.enabled ? currentIndex - 1 : currentIndex + 1)
    Keys.onLeftPressed: pager.animateTo(LayoutMirroring.enabled ? currentIndex + 1 : currentIndex - 1)

    Item {
        id: column
        width: Math.min(parent.width, Theme.maxContentWidth)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter

        TextButton {
            id: skipButton
            objectName: "skipButton"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 8
            anchors.rightMargin: 8
            // Keeps its place (and its action) on the last page, with no text.
            implicitWidth: Math.max(64, contentItem.implicitWidth + 24)
            text: screen.currentIndex < 2 ? Tr.t("common.skip") : ""
            onClicked: screen.finish()
        }

        ListView {
            id: pager
            objectName: "pager"
            anchors.top: skipButton.bottom
            anchors.bottom: dots.top
            anchors.bottomMargin: 24
            width: parent.width
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            highlightRangeMode: ListView.NoHighlightRange
            cacheBuffer: width * 3
            clip: true
            model: screen.pages

            function settledIndex() {
                const i = indexAt(contentX + width / 2, height / 2)
                return i < 0 ? screen.currentIndex : i
            }
            function animateTo(index) {
                if (index < 0 || index >= screen.pageCount)
                    return
                // Let the view work out where the page lies (mirrored or not), then slide there.
                slide.stop()
                const from = contentX
                positionViewAtIndex(index, ListView.Beginning)
                const to = contentX
                contentX = from
                slide.from = from
                slide.to = to
                slide.start()
            }

            onMovementEnded: screen.currentIndex = settledIndex()

            NumberAnimation {
                id: slide
                target: pager
                property: "contentX"
                duration: 320
                easing.type: Easing.OutCubic
                onFinished: screen.currentIndex = pager.settledIndex()
            }

            delegate: Item {
                id: page
                required property var modelData
                required property int index
                width: pager.width
                height: pager.height

                Flickable {
                    anchors.fill: parent
                    contentHeight: Math.max(height, pageColumn.implicitHeight)
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentHeight > height
                    flickableDirection: Flickable.VerticalFlick

                    Column {
                        id: pageColumn
                        width: parent.width - 56
                        x: 28
                        y: Math.max(0, (parent.height - implicitHeight) / 2)
                        spacing: 0

                        OmbrelMark {
                            visible: page.index === 0
                            size: 104
                            anchors.horizontalCenter: parent.horizontalCenter
                        }
                        Rectangle {
                            visible: page.index !== 0
                            width: 104
                            height: 104
                            radius: 52
                            anchors.horizontalCenter: parent.horizontalCenter
                            color: Theme.withAlpha(Theme.primary, 0.12)
                            MaterialIcon {
                                anchors.centerIn: parent
                                name: page.modelData.icon
                                outlined: true
                                size: 46
                                color: Theme.primaryText
                            }
                        }
                        Item { width: 1; height: 36 }
                        OmbrelText {
                            width: parent.width
                            textStyle: "headlineSmall"
                            horizontalAlignment: Text.AlignHCenter
                            text: Tr.t(page.modelData.titleKey)
                        }
                        Item { width: 1; height: 14 }
                        OmbrelText {
                            width: parent.width
                            textStyle: "bodyMedium"
                            horizontalAlignment: Text.AlignHCenter
                            text: Tr.t(page.modelData.bodyKey)
                        }
                    }
                }
            }
        }

        OnboardingDots {
            id: dots
            objectName: "dots"
            anchors.bottom: mainButton.top
            anchors.bottomMargin: 28
            anchors.horizontalCenter: parent.horizontalCenter
            count: screen.pageCount
            current: screen.currentIndex
        }

        FilledButton {
            id: mainButton
            objectName: "mainButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            text: screen.currentIndex === 2 ? Tr.t("common.getStarted") : Tr.t("common.continue")
            onClicked: screen.next()
        }
    }
}

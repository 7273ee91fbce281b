import QtQuick
import QtQuick.Window
import Ombrel

// Route "/": the brand while the boot runs. Once its first frame is on screen it starts
// the boot; the boot's outcome names the next route (or shows the failure panel), and a
// forced update opens the exit-only dialog above whatever screen is current by then.
Rectangle {
    id: splash
    objectName: "splashScreen"

    // The boot to follow: nextRoute, failed, forceUpdate; start(), retry(), continueOffline().
    // Untyped on purpose: tests and the gallery follow a stand-in with those members.
    property var boot: BootController
    // Where the update dialog opens: the window, so it covers whatever screen is current.
    property Item watchHost: Window.window ? Window.window.contentItem : splash
    property bool bootStarted: false
    // Why the preference store cannot be used ("folder", "unreadable", "unwritable") and
    // where it is, as the followed boot tells; empty while it can be used.
    readonly property string storeProblem: BootWatch.boot === boot ? BootWatch.storeProblem : ""
    readonly property string storePath: BootWatch.boot === boot ? BootWatch.storePath : ""

    signal exitRequested()
    onExitRequested: if (BootWatch.quitOnExit) Qt.quit()

    color: Theme.splashBackground

    function startBoot() {
        if (bootStarted)
            return
        bootStarted = true
        boot.start()
    }

    Component.onCompleted: {
        BootWatch.follow(splash.boot, watchHost)
        // Qt 6.4's qmltypes describe Qt.callLater as a property: its lint warning is Qt's.
        if (!Window.window)
            Qt.callLater(splash.startBoot) // qmllint disable type
    }

    Connections {
        target: splash.Window.window
        enabled: !splash.bootStarted
        function onFrameSwapped() { splash.startBoot() }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, content.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: Math.min(parent.width - 48, 420)
            anchors.centerIn: parent
            spacing: 0

            OmbrelMark {
                size: 116
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Item { width: 1; height: 24 }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Ombrel"
                color: Theme.splashTitle
                font.pixelSize: 30
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.5
            }
            Item { width: 1; height: 6 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Tr.t("app.tagline")
                color: Theme.splashSecondary
                font.pixelSize: 14
                font.weight: Font.Medium
            }
            Item { width: 1; height: 40 }

            OmbrelLoader {
                objectName: "splashLoader"
                visible: !(splash.boot && splash.boot.failed) && splash.storeProblem === ""
                size: 64
                anchors.horizontalCenter: parent.horizontalCenter
            }

            // The preference store cannot keep anything: the boot stops here, before it
            // registers or shows the onboarding of a first run.
            Column {
                id: storePanel
                objectName: "storePanel"
                visible: splash.storeProblem !== ""
                width: parent.width
                spacing: 0

                Text {
                    objectName: "storeTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Tr.t("store.title")
                    color: Theme.splashTitle
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
                Item { width: 1; height: 8 }
                Text {
                    objectName: "storeReason"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: splash.storeProblem !== "" ? Tr.t("store.problem." + splash.storeProblem) : ""
                    color: Theme.splashSecondary
                    font.pixelSize: 13
                }
                Item { width: 1; height: 6 }
                // A path reads left to right in every language, and can be copied.
                TextEdit {
                    objectName: "storePath"
                    width: parent.width
                    horizontalAlignment: TextEdit.AlignHCenter
                    wrapMode: TextEdit.WrapAnywhere
                    readOnly: true
                    selectByMouse: true
                    text: "\u200e" + splash.storePath
                    color: Theme.splashTitle
                    selectionColor: Theme.splashSecondary
                    font.family: "monospace"
                    font.pixelSize: 13
                }
                Item { width: 1; height: 8 }
                Text {
                    objectName: "storeAction"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Tr.t("store.action")
                    color: Theme.splashSecondary
                    font.pixelSize: 13
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Math.round(13 * 1.5)
                }
                Item { width: 1; height: 24 }
                FilledButton {
                    objectName: "storeExitButton"
                    width: parent.width
                    text: Tr.t("common.exit")
                    onClicked: splash.exitRequested()
                }
            }

            Column {
                id: failurePanel
                objectName: "failurePanel"
                visible: !!(splash.boot && splash.boot.failed)
                width: parent.width
                spacing: 0

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Tr.t("boot.failedTitle")
                    color: Theme.splashTitle
                    font.pixelSize: 16
                    font.weight: Font.Bold
                }
                Item { width: 1; height: 8 }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Tr.t("boot.failedBody")
                    color: Theme.splashSecondary
                    font.pixelSize: 13
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Math.round(13 * 1.5)
                }
                Item { width: 1; height: 24 }
                FilledButton {
                    objectName: "retryButton"
                    width: parent.width
                    iconName: "refresh"
                    text: Tr.t("boot.retry")
                    onClicked: splash.boot.retry()
                }
                Item { width: 1; height: 8 }
                TextButton {
                    objectName: "continueButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Tr.t("boot.continueOffline")
                    onClicked: splash.boot.continueOffline()
                }
                TextButton {
                    objectName: "savedListsButton"
                    visible: BootController.hasSavedLists
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Tr.t("saved.show")
                    onClicked: BootController.showSavedLists()
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombrel

// Tests every proxy of the list on screen from this device, six at a time, and offers the
// best one. The run lives in a BestServerRun owned by the card, so it ends quietly when
// the card leaves the screen; its result stays while the card gets another list.
Item {
    id: card

    // The proxy list model of the kind on screen.
    property var servers: null
    // The card never acts itself: the screen hands the best proxy's link over.
    signal actionRequested(string kind, string link)
    readonly property BestServerRun run: BestServerRun {
        servers: card.servers
    }

    objectName: "bestServerCard"
    implicitHeight: column.implicitHeight + 32

    // Right-click, the Menu key or Shift+F10 (through the window): the card's actions, and
    // the best proxy's copy and QR once there is one.
    function openContextMenu(x, y, fromKeyboard) {
        contextMenu.openAt(x, y, fromKeyboard === true)
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: card.openContextMenu(point.position.x, point.position.y)
    }

    CardContextMenu {
        id: contextMenu
        kinds: card.run.running ? ["testing"] : card.run.hasBest ? ["connect", "copy", "qr", "retest"] : ["test"]
        // After the menu has closed: a run changes the entries, which must not happen
        // under the entry being triggered.
        onChosen: kind => Qt.callLater(() => {
            if (kind === "test" || kind === "retest")
                card.run.run()
            else
                card.actionRequested(kind === "connect" ? "launch" : kind, card.run.bestLink)
        })
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        border.width: 1
        border.color: Theme.withAlpha(Theme.primary, 0.45)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.tint(Theme.surface, Theme.withAlpha(Theme.primary, 0.14)) }
            GradientStop { position: 1; color: Theme.surface }
        }
    }

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            MaterialIcon { name: "auto_awesome"; size: 22; color: Theme.primaryText }
            OmbrelText {
                Layout.fillWidth: true
                textStyle: "titleLarge"
                text: Tr.t("best.title")
                horizontalAlignment: Text.AlignLeft
            }
        }

        OmbrelText {
            objectName: "bestLine"
            Layout.fillWidth: true
            textStyle: "bodyMedium"
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignLeft
            text: card.run.running
                  ? Tr.t("best.testing", { done: card.run.done, total: card.run.total })
                  : card.run.hasBest ? Tr.t(card.run.reasonKey) : Tr.t("best.subtitle")
        }

        ProgressBar {
            objectName: "bestProgress"
            visible: card.run.running
            Layout.fillWidth: true
            implicitHeight: 5
            from: 0
            to: Math.max(1, card.run.total)
            value: card.run.done
            indeterminate: card.run.total === 0
            background: Rectangle {
                implicitHeight: 5
                radius: 4
                color: Theme.withAlpha(Theme.primary, 0.15)
            }
            contentItem: Item {
                implicitHeight: 5
                Rectangle {
                    width: parent.width * (card.run.total > 0 ? card.run.done / card.run.total : 1)
                    height: parent.height
                    radius: 4
                    color: Theme.primary
                    Behavior on width { NumberAnimation { duration: 200 } }
                }
            }
        }

        RowLayout {
            objectName: "bestResult"
            visible: !card.run.running && card.run.hasBest
            Layout.fillWidth: true
            spacing: 10
            Text {
                Layout.fillWidth: true
                text: card.run.bestAddress
                color: Theme.primaryText
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            Metric {
                objectName: "bestLatency"
                iconName: "speed"
                tint: Theme.status.good
                text: card.run.bestLatency === undefined ? "" : Tr.digits(card.run.bestLatency) + " ms"
            }
            Metric {
                iconName: "verified"
                tint: Theme.primaryText
                text: Tr.t("mood.percent", { percent: card.run.bestStabilityPercent })
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            FilledButton {
                id: runButton
                objectName: "bestRunButton"
                visible: card.run.running || !card.run.hasBest
                enabled: !card.run.running
                Layout.fillWidth: true
                text: card.run.running ? Tr.t("best.testingShort") : Tr.t("best.find")
                onClicked: card.run.run()
                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        readonly property color tint: runButton.enabled
                                                      ? Theme.onPrimaryText : Theme.withAlpha(Theme.onSurface, 0.5)
                        Spinner {
                            objectName: "runSpinner"
                            visible: card.run.running
                            color: parent.tint
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        MaterialIcon {
                            visible: !card.run.running
                            name: "bolt"
                            size: 18
                            color: parent.tint
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: runButton.text
                            font: runButton.font
                            color: parent.tint
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
            FilledButton {
                objectName: "connectButton"
                visible: !card.run.running && card.run.hasBest
                Layout.fillWidth: true
                text: Tr.t("best.connect")
                iconName: "bolt"
                onClicked: card.actionRequested("launch", card.run.bestLink)
            }
            TonalIconButton {
                objectName: "retestButton"
                visible: !card.run.running && card.run.hasBest
                implicitHeight: 52
                implicitWidth: 52
                iconName: "refresh"
                tooltip: Tr.t("best.retest")
                onClicked: card.run.run()
            }
        }
    }

    // A small spinning arc, 16 × 16 with a stroke of 2.
    component Spinner: Canvas {
        id: spinner
        property color color: Theme.onPrimaryText
        readonly property bool spinning: turn.running
        width: 16
        height: 16
        onColorChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 2
            ctx.lineCap = "round"
            ctx.strokeStyle = color
            ctx.beginPath()
            ctx.arc(8, 8, 7, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            id: turn
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            // Its own visibility: a hidden spinner must not keep the window redrawing.
            running: spinner.visible
        }
    }

    component Metric: Row {
        property string iconName
        property color tint
        property string text
        spacing: 3
        MaterialIcon {
            name: parent.iconName
            size: 14
            color: parent.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: parent.text
            color: parent.tint
            font.pixelSize: 12
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}

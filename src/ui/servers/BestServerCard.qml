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
    // The screen's action callback: function(kind, link).
    property var actionHandler: null
    readonly property BestServerRun run: BestServerRun {
        servers: card.servers
    }

    objectName: "bestServerCard"
    implicitHeight: column.implicitHeight + 32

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
            MaterialIcon { name: "auto_awesome"; size: 22; color: Theme.primary }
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
                color: Theme.primary
                font.pixelSize: 15
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
            Metric {
                iconName: "speed"
                tint: Theme.status.good
                text: card.run.bestLatency === undefined ? "" : card.run.bestLatency + " ms"
            }
            Metric {
                iconName: "verified"
                tint: Theme.primary
                text: card.run.bestStabilityPercent + "%"
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            FilledButton {
                objectName: "bestRunButton"
                visible: card.run.running || !card.run.hasBest
                enabled: !card.run.running
                Layout.fillWidth: true
                text: card.run.running ? Tr.t("best.testingShort") : Tr.t("best.find")
                iconName: card.run.running ? "" : "bolt"
                onClicked: card.run.run()
                BusyIndicator {
                    visible: card.run.running
                    running: visible
                    width: 16
                    height: 16
                    padding: 0
                    anchors.verticalCenter: parent.verticalCenter
                    x: parent.width / 2 - parent.contentItem.implicitWidth / 2 - 24
                }
            }
            FilledButton {
                objectName: "connectButton"
                visible: !card.run.running && card.run.hasBest
                Layout.fillWidth: true
                text: Tr.t("best.connect")
                iconName: "bolt"
                onClicked: {
                    if (typeof card.actionHandler === "function")
                        card.actionHandler("launch", card.run.bestLink)
                }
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

import QtQuick
import Ombrel

// The probe history of a card as a sparkline and "@percent% reachable here"; shown once
// the history holds two samples.
Row {
    id: strip

    required property CardState logic

    objectName: "stabilityStrip"
    visible: logic.showStability
    spacing: 8

    OmbrelSparkline {
        samples: strip.logic.history
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: Tr.t("card.stability", { percent: strip.logic.stabilityPercent })
        color: Theme.secondaryText
        font.pixelSize: 12
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}

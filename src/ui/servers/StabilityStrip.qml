import QtQuick
import QtQuick.Layouts
import Ombrel

// The probe history of a card as a sparkline and "@percent% reachable here"; shown once
// the history holds two samples. It takes the column's width and cuts the text, so a
// narrow card never grows past its edge.
RowLayout {
    id: strip

    required property CardState logic

    objectName: "stabilityStrip"
    visible: logic.showStability
    spacing: 8
    Layout.fillWidth: true

    OmbrelSparkline {
        objectName: "sparkline"
        samples: strip.logic.history
        Layout.alignment: Qt.AlignVCenter
    }
    Text {
        objectName: "stabilityText"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: Tr.t("card.stability", { percent: strip.logic.stabilityPercent })
        color: Theme.secondaryText
        font.pixelSize: 12
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignLeft
    }
}

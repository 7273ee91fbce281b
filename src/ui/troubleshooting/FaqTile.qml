import QtQuick
import Ombrel

// A question that unfolds its answer when tapped and folds it again on the next tap.
OmbrelCard {
    id: tile

    property string question
    property string answer
    property bool expanded: false

    spacing: 16
    tappable: true
    onTapped: tile.expanded = !tile.expanded
    Accessible.name: question
    Accessible.description: expanded ? answer : ""

    Column {
        width: tile.availableWidth
        spacing: 10

        Item {
            width: parent.width
            height: Math.max(questionText.implicitHeight, chevron.height)
            OmbrelText {
                id: questionText
                anchors.left: parent.left
                anchors.right: chevron.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                textStyle: "titleMedium"
                text: tile.question
                horizontalAlignment: Text.AlignLeft
            }
            MaterialIcon {
                id: chevron
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "expand_more"
                color: Theme.secondaryText
                rotation: tile.expanded ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 150 } }
            }
        }
        OmbrelText {
            objectName: "answer"
            visible: tile.expanded
            width: parent.width
            textStyle: "bodyMedium"
            text: tile.answer
            // The answer keeps to the left edge in every language.
            LayoutMirroring.enabled: false
            horizontalAlignment: Text.AlignLeft
        }
    }
}

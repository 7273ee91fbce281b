import QtQuick
import QtQuick.Controls
import Ombrel

// Thumbs up and thumbs down; each tap sends a vote through `logic` (a CardState).
Row {
    id: bar

    required property CardState logic

    spacing: 4

    Repeater {
        model: [{ vote: "plus", icon: "thumb_up" }, { vote: "minus", icon: "thumb_down" }]
        AbstractButton {
            required property var modelData
            objectName: "vote_" + modelData.vote
            Accessible.name: Tr.t(modelData.vote === "plus" ? "card.voteUp" : "card.voteDown")
            implicitWidth: 34
            implicitHeight: 34
            hoverEnabled: true
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            contentItem: MaterialIcon {
                name: parent.modelData.icon
                outlined: true
                size: 18
                color: Theme.withAlpha(Theme.onSurface, 0.7)
            }
            background: Rectangle {
                radius: width / 2
                color: Theme.onSurface
                opacity: parent.pressed ? 0.12 : parent.hovered ? 0.06 : 0
            }
            onClicked: bar.logic.vote(modelData.vote)

            OmbrelFocusRing { controlRadius: 17 }
            OmbrelToolTip { text: parent.Accessible.name; shown: parent.hovered }
        }
    }
}

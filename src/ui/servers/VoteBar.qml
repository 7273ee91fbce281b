pragma ComponentBehavior: Bound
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
            id: voteButton
            required property var modelData
            objectName: "vote_" + voteButton.modelData.vote
            Accessible.name: Tr.t(voteButton.modelData.vote === "plus" ? "card.voteUp" : "card.voteDown")
            implicitWidth: 34
            implicitHeight: 34
            hoverEnabled: true
            Keys.onReturnPressed: voteButton.clicked()
            Keys.onEnterPressed: voteButton.clicked()
            contentItem: MaterialIcon {
                name: voteButton.modelData.icon
                outlined: true
                size: 18
                color: Theme.withAlpha(Theme.onSurface, 0.7)
            }
            background: Rectangle {
                radius: width / 2
                color: Theme.onSurface
                opacity: voteButton.pressed ? 0.12 : voteButton.hovered ? 0.06 : 0
            }
            onClicked: bar.logic.vote(voteButton.modelData.vote)

            OmbrelFocusRing { controlRadius: 17 }
            OmbrelToolTip { text: voteButton.Accessible.name; shown: voteButton.hovered }
        }
    }
}

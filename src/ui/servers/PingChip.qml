import QtQuick
import Ombrel

// The reachability chip of a card: the newest measurement of `logic` (a CardState);
// tapping measures again.
CardChip {
    id: ping

    required property CardState logic

    objectName: "pingChip"
    iconName: "speed"
    trailingIcon: "refresh"
    text: {
        switch (logic.pingState) {
        case CardState.Reachable: return Tr.digits(logic.pingText)
        case CardState.Unreachable: return Tr.t("card.unreachable")
        case CardState.Failed: return "\u2014"
        default: return Tr.t("card.pinging")
        }
    }
    tint: logic.pingState === CardState.Reachable ? Theme.goodText
        : (logic.pingState === CardState.Unreachable || logic.pingState === CardState.Failed)
          ? Theme.errorText : Theme.withAlpha(Theme.onSurface, 0.6)
    tappable: true
    onTapped: ping.logic.measure()
    Accessible.description: Tr.t("card.pingAgain")
}

import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    FeedbackScreen { anchors.fill: parent }
}

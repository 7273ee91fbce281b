import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    MoreScreen { anchors.fill: parent }
}

import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    SendProxyScreen { anchors.fill: parent }
}

import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    SendProxyScreen {
        anchors.fill: parent
        Component.onCompleted: form.link = "tg://proxy?server=203.0.113.9&port=0&secret=0123456789abcdef"
    }
}

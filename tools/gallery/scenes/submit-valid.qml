import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    SendProxyScreen {
        anchors.fill: parent
        Component.onCompleted: form.link = "tg://proxy?server=203.0.113.9&port=443&secret=0123456789abcdef0123456789abcdef"
    }
}

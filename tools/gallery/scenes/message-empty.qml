import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    MessageScreen {
        anchors.fill: parent
        news: QtObject {
            property var messages: ListModel {}
            property bool refreshing: false
            function pull() {}
            function startMarkAllRead() {}
        }
    }
}

import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    MoreScreen {
        id: more
        anchors.fill: parent
    }
    // Opens once the scene is in a window.
    Timer { running: true; interval: 50; onTriggered: more.pickLanguage() }
}

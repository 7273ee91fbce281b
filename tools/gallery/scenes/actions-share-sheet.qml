import QtQuick
import Ombrel

Rectangle {
    width: 420
    height: 860
    color: Theme.pageBackground
    ActionShareSheet {
        Component.onCompleted: showFor(null, "vless://5a1f3c2e-0d9b-4c61-9a57-2f7e8b3c1d40@edge.example.net:443?security=tls&type=ws#Frankfurt")
    }
}

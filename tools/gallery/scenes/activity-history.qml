import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    ActivityScreen {
        anchors.fill: parent
        rows: ListModel {
            ListElement { label: "VLESS · Frankfurt"; subtitle: "Copied · 5 m ago"; url: "vless://id@203.0.113.7:443#Frankfurt"; favorite: true; isV2ray: true }
            ListElement { label: "Telegram proxy · 198.51.100.4"; subtitle: "Applied · 2 h ago"; url: "tg://proxy?server=198.51.100.4&port=443&secret=00"; favorite: false; isV2ray: false }
            ListElement { label: "Trojan · a-very-long-host-name.example.net that does not fit"; subtitle: "Shared · 3 d ago"; url: "trojan://p@h:443"; favorite: false; isV2ray: true }
        }
    }
}

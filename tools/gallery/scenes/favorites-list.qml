import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    FavoritesScreen {
        anchors.fill: parent
        rows: ListModel {
            ListElement { label: "VLESS · Frankfurt"; url: "vless://id@203.0.113.7:443#Frankfurt"; favorite: true; isV2ray: true }
            ListElement { label: "Telegram proxy · 198.51.100.4"; url: "tg://proxy?server=198.51.100.4&port=443&secret=00"; favorite: true; isV2ray: false }
        }
    }
}

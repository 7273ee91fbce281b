import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    WebViewExample {
        anchors.fill: parent
        service: ({ OpenBrowser: function (context, link, isInline) {}, shareVia: function (context, channel, text) {} })
        link: "https://example.com/news/2026/new-servers-in-frankfurt?utm_source=ombrel"
    }
}

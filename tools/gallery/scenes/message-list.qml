import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    MessageScreen {
        anchors.fill: parent
        news: QtObject {
            property var messages: ListModel {
                ListElement { title: "Faster servers in Frankfurt"; content: "We added twelve community proxies close to Central Europe. Pull down on the Servers tab to see them."; link: "https://example.org/news/12" }
                ListElement { title: "Maintenance on Sunday"; content: "The profile service may be slow for about an hour around 02:00 UTC."; link: "" }
                ListElement { title: "A message with only a title that is long enough to need a second line on a phone"; content: ""; link: "tg://resolve?domain=example" }
            }
            property bool refreshing: false
            function pull() {}
            function startMarkAllRead() {}
        }
    }
}

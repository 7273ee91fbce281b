import QtQuick
import Ombrel

Rectangle {
    width: 420
    height: 860
    color: Theme.pageBackground
    LayoutMirroring.enabled: Tr.rtl
    LayoutMirroring.childrenInherit: true
    QtObject {
        id: fakePromotions
        property ListModel home: ListModel {
            ListElement { adId: 1; image: "qrc:/assets/images/ombrel_logo.png"; description: "Faster servers in Frankfurt and Amsterdam — try them today, free for a week."; hasDescription: true }
            ListElement { adId: 2; image: "https://unreachable.invalid/b.png"; description: "Second promotion"; hasDescription: true }
            ListElement { adId: 3; image: ""; description: ""; hasDescription: false }
        }
        function refresh() {}
        function openHome(context, id) {}
    }
    PromoCard {
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: 40 }
        promotions: fakePromotions
        advanceInterval: 600000
    }
}

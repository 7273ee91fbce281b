import QtQuick
import Ombrel

Rectangle {
    width: 420
    height: 860
    color: Theme.pageBackground
    QtObject {
        id: fakePromotions
        function noticeClosed(id) {}
        function openNotice(context, id) {}
    }
    InAppNoticeDialog {
        promotions: fakePromotions
        Component.onCompleted: showFor(null, {
            id: 7,
            image: "qrc:/assets/images/ombrel_logo.png",
            description: "New: servers in Istanbul and Dubai. Open the list and pick the fastest one.",
            hasLink: true
        })
    }
}

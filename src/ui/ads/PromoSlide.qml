import QtQuick
import Ombrel

// One promotion of the carousel: image, description, and "Learn more" at the bottom. A focus
// scope: the carousel gives its current slide the focus, which then rests on the button.
FocusScope {
    id: slide

    required property var adId
    required property string image
    required property string description
    required property bool hasDescription

    signal openRequested(var adId)

    PromoImage {
        id: picture
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 130
        radius: 12
        source: slide.image
    }

    OmbrelText {
        objectName: "promoDescription"
        anchors { left: parent.left; right: parent.right; top: picture.bottom; topMargin: 10 }
        visible: slide.hasDescription
        textStyle: "titleMedium"
        text: slide.description
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
    }

    PromoTonalButton {
        objectName: "promoOpen"
        focus: true
        // Slides out of view are not stops of the Tab chain.
        activeFocusOnTab: slide.PathView.isCurrentItem === true
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        text: Tr.t("ads.open")
        onClicked: slide.openRequested(slide.adId)
    }
}

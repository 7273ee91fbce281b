import QtQuick
import Ombrel

// A promotion's network image (cached on disk by the engine's network access), cropped to
// the box with rounded corners. While loading: a tinted box with a spinner; when the image
// cannot be had: the same box with a crossed-out picture.
Item {
    id: root

    property string source: ""
    property real radius: 12
    // Off: only the top corners are rounded.
    property bool roundBottom: true
    // What the box sits on; the rounded corners are cut out in this colour.
    property color backgroundColor: Theme.surface
    // 0 lets the spinner take its own size.
    property real spinnerSize: 22

    readonly property int status: image.status

    clip: true

    Image {
        id: image
        objectName: "promoImage"
        anchors.fill: parent
        source: root.source
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        // Decoded at the size shown (cropped to cover it), not at full resolution.
        sourceSize.width: Math.ceil(root.width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(root.height * Screen.devicePixelRatio)
        visible: status === Image.Ready
    }

    Rectangle {
        objectName: "promoImageBox"
        anchors.fill: parent
        visible: image.status !== Image.Ready
        color: Theme.withAlpha(Theme.raisedSurface, 0.4)

        OmbrelLoader {
            anchors.centerIn: parent
            visible: image.status === Image.Loading
            size: root.spinnerSize > 0 ? root.spinnerSize : 36
        }
        MaterialIcon {
            objectName: "promoImageFailed"
            anchors.centerIn: parent
            visible: image.status === Image.Error || image.status === Image.Null
            name: "hide_image"
            size: 32
            color: Theme.outline
        }
    }

    // Rounds the corners without a mask: a ring in the background colour whose inner edge is
    // a rounded rectangle exactly over the box.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -root.radius
        anchors.bottomMargin: root.roundBottom ? -root.radius : -3 * root.radius
        radius: 2 * root.radius
        color: "transparent"
        border.width: root.radius
        border.color: root.backgroundColor
        visible: root.radius > 0
    }
}

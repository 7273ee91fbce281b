import QtQuick

// The logo as a square of the given size. The square's implicit size is that size, so a
// layout draws it there; an image's own implicit size is its (doubled) source size.
Item {
    id: mark

    property real size: 64

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/ombrel_logo.png"
        sourceSize.width: Math.ceil(mark.size * 2)
        sourceSize.height: Math.ceil(mark.size * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}

import QtQuick
import Ombrel

// The logo as a square of the given size.
Image {
    property real size: 64

    width: size
    height: size
    source: "qrc:/assets/images/ombrel_logo.png"
    sourceSize.width: Math.ceil(size * 2)
    sourceSize.height: Math.ceil(size * 2)
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
}

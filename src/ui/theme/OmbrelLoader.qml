import QtQuick
import Ombrel

// The brand loader: the gradient arc turning once every 1100 ms, optionally with a label
// 16 below. The arc is painted once; the turn is a transform on the render thread.
Column {
    id: root

    property real size: 64
    property string label: ""

    spacing: 16

    ArcPainter {
        id: arc
        width: root.size
        height: root.size
        anchors.horizontalCenter: parent.horizontalCenter

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: root.visible
        }
    }

    Text {
        visible: root.label !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.label
        color: Theme.withAlpha(Theme.onSurface, 0.6)
        font.pixelSize: Math.round(13.5)  // whole pixels only
        font.weight: Font.DemiBold
    }
}

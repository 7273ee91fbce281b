import QtQuick
import QtQuick.Shapes
import Ombrel

// A hero panel: corners rounded 22, a thin outline at 60 % and a diagonal wash from the
// primary colour (20 %) through the surface to the secondary colour (12 %).
Item {
    id: panel

    property real radius: 22
    property real padding: 24
    default property alias content: holder.data

    implicitHeight: holder.childrenRect.height + 2 * padding

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeWidth: 1
            strokeColor: Theme.withAlpha(Theme.outline, 0.6)
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: panel.width; y2: panel.height
                GradientStop { position: 0; color: Theme.withAlpha(Theme.primary, 0.2) }
                GradientStop { position: 0.5; color: Theme.surface }
                GradientStop { position: 1; color: Theme.withAlpha(Theme.secondary, 0.12) }
            }
            startX: panel.radius; startY: 0
            PathLine { x: panel.width - panel.radius; y: 0 }
            PathArc { x: panel.width; y: panel.radius; radiusX: panel.radius; radiusY: panel.radius }
            PathLine { x: panel.width; y: panel.height - panel.radius }
            PathArc { x: panel.width - panel.radius; y: panel.height; radiusX: panel.radius; radiusY: panel.radius }
            PathLine { x: panel.radius; y: panel.height }
            PathArc { x: 0; y: panel.height - panel.radius; radiusX: panel.radius; radiusY: panel.radius }
            PathLine { x: 0; y: panel.radius }
            PathArc { x: panel.radius; y: 0; radiusX: panel.radius; radiusY: panel.radius }
        }
    }

    Item {
        id: holder
        x: panel.padding
        y: panel.padding
        width: panel.width - 2 * panel.padding
        height: childrenRect.height
    }
}

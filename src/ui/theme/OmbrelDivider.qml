import QtQuick
import Ombrel

// The theme's divider: one pixel in the outline colour.
Rectangle {
    implicitHeight: 1
    implicitWidth: 100
    color: Theme.outline
}

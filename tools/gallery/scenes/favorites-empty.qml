import QtQuick
import Ombrel

Item {
    width: 420
    height: 860
    FavoritesScreen { anchors.fill: parent }
}

import QtQuick
import QtQuick.Controls
import Ombrel

// A heart that shows and toggles whether `link` is a favourite.
AbstractButton {
    id: heart

    property string link: ""
    readonly property bool favorite: ActivityController.favoriteUrls.indexOf(link) >= 0

    objectName: "favoriteHeart"
    implicitWidth: 32
    implicitHeight: 32
    Accessible.name: Tr.t(favorite ? "activity.removeFav" : "activity.addFav")
    hoverEnabled: true

    contentItem: MaterialIcon {
        name: heart.favorite ? "favorite" : "favorite_border"
        size: 22
        color: heart.favorite ? "#FF4D6D" : Theme.withAlpha(Theme.onSurface, 0.4)
    }
    background: Rectangle {
        radius: width / 2
        color: Theme.onSurface
        opacity: heart.pressed ? 0.12 : heart.hovered ? 0.06 : 0
    }
    onClicked: ActivityController.startToggleFavorite(link)

    OmbrelToolTip { text: heart.Accessible.name; shown: heart.hovered }
}

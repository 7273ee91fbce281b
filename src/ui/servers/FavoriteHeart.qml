import QtQuick
import QtQuick.Controls
import Ombrel

// A heart that shows and toggles whether `link` is a favourite.
AbstractButton {
    id: heart

    property string link: ""
    // The favourite links as the JavaScript array they are at run time (Qt 6.4's qmllint
    // gives a QStringList none of an array's methods, and will not take it as list<string>).
    readonly property var _favoriteUrls: ActivityController.favoriteUrls
    readonly property bool favorite: _favoriteUrls.indexOf(link) >= 0

    objectName: "favoriteHeart"
    implicitWidth: 32
    implicitHeight: 32
    Accessible.name: Tr.t(favorite ? "activity.removeFav" : "activity.addFav")
    hoverEnabled: true
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    contentItem: MaterialIcon {
        name: heart.favorite ? "favorite" : "favorite_border"
        size: 22
        // At rest the outline is a control's mark and must read (3:1): the secondary ink, a
        // little darker than the faded text colour it stands in for.
        color: heart.favorite ? "#FF4D6D" : Theme.secondaryText
    }
    background: Rectangle {
        radius: width / 2
        color: Theme.onSurface
        opacity: heart.pressed ? 0.12 : heart.hovered ? 0.06 : 0
    }
    onClicked: ActivityController.startToggleFavorite(link)

    OmbrelToolTip { text: heart.Accessible.name; shown: heart.hovered }
    OmbrelFocusRing { controlRadius: width / 2 }
}

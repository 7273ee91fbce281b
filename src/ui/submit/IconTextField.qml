import QtQuick
import Ombrel

// A one-line field in the theme's style with an icon in front.
OmbrelTextField {
    id: field

    property string leadingIcon: ""

    leftPadding: !mirrored && leadingIcon !== "" ? 48 : 16
    rightPadding: mirrored && leadingIcon !== "" ? 48 : 16
    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase

    MaterialIcon {
        visible: field.leadingIcon !== ""
        x: field.mirrored ? field.width - width - 14 : 14
        anchors.verticalCenter: parent.verticalCenter
        name: field.leadingIcon
        size: 22
        color: Theme.secondaryText
    }
}

import QtQuick
import Ombrel

// A one-line field in the theme's style with an icon in front.
OmbrelTextField {
    id: field

    property string leadingIcon: ""

    readonly property bool rtl: LayoutMirroring.enabled

    leftPadding: !rtl && leadingIcon !== "" ? 48 : 16
    rightPadding: rtl && leadingIcon !== "" ? 48 : 16
    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase

    MaterialIcon {
        visible: field.leadingIcon !== ""
        x: field.rtl ? field.width - width - 14 : 14
        anchors.verticalCenter: parent.verticalCenter
        name: field.leadingIcon
        size: 22
        color: Theme.secondaryText
    }
}

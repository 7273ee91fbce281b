import QtQuick
import Ombrel

// A pill on a card: an optional leading icon, one line of text (cut with an ellipsis when
// it does not fit), an optional trailing icon, tinted in one colour. A tappable chip emits
// tapped.
Rectangle {
    id: chip

    property string iconName: ""
    property string trailingIcon: ""
    property string text: ""
    property color tint: Theme.onSurface
    property bool tinted: true
    property real maxWidth: 10000
    property bool tappable: false

    signal tapped()

    // A tappable chip is a button named by what it shows.
    Accessible.role: tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: chip.text
    Accessible.onPressAction: activate()

    implicitHeight: 28
    implicitWidth: Math.min(maxWidth, row.implicitWidth + 20)
    radius: height / 2
    color: tinted ? Theme.withAlpha(tint, 0.12) : Theme.raisedSurface

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        MaterialIcon {
            visible: chip.iconName !== ""
            name: chip.iconName
            size: 15
            color: chip.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: chip.text
            color: chip.tint
            font.pixelSize: 12
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
            width: Math.min(implicitWidth, chip.maxWidth - 20
                            - (chip.iconName !== "" ? 20 : 0) - (chip.trailingIcon !== "" ? 18 : 0))
            anchors.verticalCenter: parent.verticalCenter
        }
        MaterialIcon {
            visible: chip.trailingIcon !== ""
            name: chip.trailingIcon
            size: 13
            color: chip.tint
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    // A tappable chip is a stop for the keyboard as well. Only Tab gives it the focus (a
    // click does not), so its focus is always the keyboard's.
    readonly property bool visualFocus: activeFocus
    activeFocusOnTab: tappable
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()
    Keys.onSpacePressed: activate()

    function activate() {
        if (tappable)
            tapped()
    }

    MouseArea {
        anchors.fill: parent
        enabled: chip.tappable
        cursorShape: chip.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: chip.activate()
    }

    OmbrelFocusRing { controlRadius: chip.height / 2 }
}

import QtQuick
import QtQuick.Controls
import Ombrel

// The theme's switch: primary track with an on-primary thumb when on; an outlined track
// with a small outline-coloured thumb when off.
Switch {
    id: control

    hoverEnabled: true
    // Return and Enter flip it as Space does.
    Keys.onReturnPressed: { control.toggle(); control.toggled() }
    Keys.onEnterPressed: { control.toggle(); control.toggled() }
    spacing: 12
    // Without a text the switch is as wide as its track, so it sits flush with the end of a
    // row; the text's room for the track is kept only when there is a text.
    implicitWidth: Math.max(implicitContentWidth, implicitIndicatorWidth) + leftPadding + rightPadding

    indicator: Rectangle {
        implicitWidth: 52
        implicitHeight: 32
        x: control.text ? (control.mirrored ? control.leftPadding : control.width - width - control.rightPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Theme.primary : Theme.raisedSurface
        border.width: control.checked ? 0 : 2
        border.color: Theme.outline

        Rectangle {
            width: control.checked || control.pressed ? 24 : 16
            height: width
            radius: width / 2
            y: (parent.height - height) / 2
            x: (control.checked !== control.mirrored) ? parent.width - width - (parent.height - width) / 2
                                                      : (parent.height - width) / 2
            color: control.checked ? Theme.onPrimary : Theme.withAlpha(Theme.onSurface, 0.6)
            Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            Behavior on width { NumberAnimation { duration: 150 } }
        }

        OmbrelFocusRing {
            target: control.indicator
            controlRadius: control.indicator.height / 2
            visible: control.visualFocus
        }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: Theme.onSurface
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.text && control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.text && !control.mirrored ? control.indicator.width + control.spacing : 0
    }
}

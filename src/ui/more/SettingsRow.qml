import QtQuick
import QtQuick.Layouts
import Ombrel

// A navigation row of the settings tab: icon, text, optional trailing text and a forward
// chevron; a tap anywhere on the card emits `tapped`.
OmbrelCard {
    id: row

    property string iconName
    property string trailingText: ""

    tappable: true
    Accessible.name: text

    RowLayout {
        width: row.availableWidth
        spacing: 14

        MaterialIcon {
            name: row.iconName
            outlined: true
            color: Theme.primaryText
        }
        OmbrelText {
            Layout.fillWidth: true
            textStyle: "titleMedium"
            text: row.text
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 2
        }
        OmbrelText {
            objectName: "trailingText"
            visible: row.trailingText !== ""
            textStyle: "bodySmall"
            text: row.trailingText
            wrapMode: Text.NoWrap
        }
        MaterialIcon {
            objectName: "chevron"
            name: row.LayoutMirroring.enabled ? "chevron_left" : "chevron_right"
            color: Theme.outline.a > 0 ? Theme.outline : Theme.onBackground
        }
    }
}

import QtQuick
import QtQuick.Layouts
import Ombrel

// The theme's app bar: page background, no elevation, a bold 22 title at the start, an
// optional back button and actions at the end.
Rectangle {
    id: bar

    property string title: ""
    property bool showBack: false
    default property alias actions: actionRow.data

    signal backClicked()

    implicitHeight: 64
    color: Theme.pageBackground

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: bar.showBack ? 4 : 16
        anchors.rightMargin: 8
        spacing: 4

        TextButton {
            id: backButton
            objectName: "backButton"
            visible: bar.showBack
            Accessible.name: Tr.t("common.back")
            textColor: Theme.onSurface
            implicitWidth: 48
            implicitHeight: 48
            contentItem: MaterialIcon {
                name: bar.LayoutMirroring.enabled ? "arrow_forward" : "arrow_back"
                color: Theme.onSurface
            }
            onClicked: bar.backClicked()
            OmbrelToolTip { text: backButton.Accessible.name; shown: backButton.hovered }
        }
        OmbrelText {
            Layout.fillWidth: true
            textStyle: "appBarTitle"
            text: bar.title
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }
        Row {
            id: actionRow
            spacing: 4
        }
    }
}

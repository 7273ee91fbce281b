import QtQuick
import QtQuick.Controls
import Ombrel

// The tooltip of an icon-only button, in the theme's colours and the app's font. Declare
// it inside the button and bind `shown` to the button's hover: it shows above the button,
// or below it when the window has no room above, and never over the button or the ones
// beside it. The popup is made only while shown, so a long list of cards carries none.
Loader {
    id: holder

    property string text: ""
    // The button it belongs to; the item it is declared in.
    property Item target: parent
    property bool shown: false
    property int delay: 500

    objectName: "toolTipHolder"
    active: shown && text !== ""
    width: 0
    height: 0

    // The popup reads nothing of the holder by itself; it is tied to it when loaded.
    onLoaded: {
        const tip = item as ToolTip
        tip.parent = holder.target
        tip.delay = holder.delay
        tip.text = Qt.binding(() => holder.text)
        tip.visible = true
    }

    sourceComponent: ToolTip {
        id: tip

        readonly property real gap: 6

        objectName: "toolTip"
        timeout: -1
        margins: 8
        topPadding: 6
        bottomPadding: 6
        leftPadding: 10
        rightPadding: 10
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        closePolicy: Popup.NoAutoClose

        x: tip.parent ? (tip.parent.width - implicitWidth) / 2 : 0
        // Above when it fits under the window's top edge; the popup would otherwise be
        // pushed down over the button itself.
        y: {
            const t = tip.parent
            if (!t || !t.Window.window)
                return -implicitHeight - gap
            const top = t.mapToItem(null, 0, 0).y
            return top - implicitHeight - gap >= margins ? -implicitHeight - gap : t.height + gap
        }

        contentItem: Text {
            objectName: "toolTipText"
            text: tip.text
            font: tip.font
            color: Theme.onSurface
            wrapMode: Text.Wrap
        }
        background: Rectangle {
            objectName: "toolTipBackground"
            implicitWidth: 1
            implicitHeight: 1
            radius: 8
            color: Theme.raisedSurface
            border.width: 1
            border.color: Theme.outline
        }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
        }
    }
}

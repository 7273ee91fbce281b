import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombrel

// A multi-line field in the theme's field style: an optional icon in front and one at the
// end, growing from `minLines` to `maxLines` lines; longer text scrolls inside.
Rectangle {
    id: field

    property alias text: area.text
    property string hint: ""
    // The caption shown above the field, for screen readers.
    property string label: ""
    property string leadingIcon: ""
    property string trailingIcon: ""
    property color trailingColor: Theme.onSurface
    property int minLines: 1
    property int maxLines: 3
    property int inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    readonly property alias textArea: area

    readonly property real lineHeight: metrics.lineSpacing
    // While empty, the hint's lines count like typed ones, so it shows whole.
    readonly property real areaHeight: Math.max(minLines * lineHeight,
                                                Math.min(maxLines * lineHeight,
                                                         hintText.visible ? hintText.contentHeight
                                                                          : area.contentHeight))
                                       + area.topPadding + area.bottomPadding

    implicitHeight: Math.max(56, areaHeight + 8)
    radius: 12
    color: Theme.raisedSurface
    border.width: area.activeFocus ? 1.5 : 1
    border.color: area.activeFocus ? Theme.primaryText : Theme.outline

    FontMetrics { id: metrics; font: area.font }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 10

        MaterialIcon {
            visible: field.leadingIcon !== ""
            Layout.alignment: field.maxLines > 1 ? Qt.AlignTop : Qt.AlignVCenter
            Layout.topMargin: field.maxLines > 1 ? 16 : 0
            name: field.leadingIcon
            size: 22
            color: Theme.secondaryText
        }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.preferredHeight: field.areaHeight
            Layout.alignment: Qt.AlignVCenter
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            TextArea {
                id: area
                Accessible.name: field.label !== "" ? field.label : field.hint
                Accessible.description: field.label !== "" ? field.hint : ""
                objectName: "textArea"
                wrapMode: TextEdit.Wrap
                font.pixelSize: 15
                color: Theme.onSurface
                // The style's placeholder keeps to one line and elides; hintText wraps.
                placeholderText: ""
                selectionColor: Theme.withAlpha(Theme.primary, 0.4)
                selectedTextColor: Theme.onSurface
                inputMethodHints: field.inputMethodHints
                horizontalAlignment: Text.AlignLeft
                leftPadding: 0
                rightPadding: 0
                topPadding: 12
                bottomPadding: 12
                background: null

                Text {
                    id: hintText
                    objectName: "hintText"
                    x: area.leftPadding
                    y: area.topPadding
                    width: area.width - area.leftPadding - area.rightPadding
                    visible: field.hint !== "" && area.length === 0 && area.preeditText === ""
                    text: field.hint
                    color: Theme.secondaryText
                    font: area.font
                    wrapMode: Text.Wrap
                    maximumLineCount: field.maxLines
                    elide: Text.ElideRight
                    // At the reading start, mirrored with the layout like the typed text.
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }
        MaterialIcon {
            objectName: "trailingIcon"
            visible: field.trailingIcon !== ""
            Layout.alignment: Qt.AlignVCenter
            name: field.trailingIcon
            size: 22
            color: field.trailingColor
        }
    }
}

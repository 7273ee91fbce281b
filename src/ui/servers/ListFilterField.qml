import QtQuick
import QtQuick.Controls
import Ombrel

// Narrows a list as the user types: shows the list's filter text and asks for each edit
// (the controller matches host, name, country and protocol). Ctrl+F focuses it while its screen is shown; Escape or the clear button
// empties it and every row returns.
OmbrelTextField {
    id: field

    // The list's filter text now.
    property string filterText: ""
    readonly property bool rtl: LayoutMirroring.enabled

    objectName: "listFilterField"
    implicitHeight: 44
    topPadding: 10
    bottomPadding: 10
    leftPadding: 44
    rightPadding: 44
    font.pixelSize: 14
    hint: Tr.t("filter.hint")
    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    Accessible.name: Tr.t("filter.hint")
    signal filterRequested(string text)

    text: filterText
    onTextChanged: if (field.filterText !== text) field.filterRequested(text)

    function clear() {
        field.text = ""
    }

    Keys.onEscapePressed: event => {
        // An empty field lets Escape go on to whatever else it closes.
        if (field.text.length === 0) {
            event.accepted = false
            return
        }
        field.clear()
    }

    Shortcut {
        sequences: ["Ctrl+F"]
        // Only the list screen on show answers.
        enabled: field.visible && field.enabled
        onActivated: {
            field.forceActiveFocus(Qt.ShortcutFocusReason)
            field.selectAll()
        }
    }

    MaterialIcon {
        x: field.rtl ? field.width - width - 14 : 14
        anchors.verticalCenter: parent.verticalCenter
        name: "search"
        size: 20
        color: Theme.secondaryText
    }

    AbstractButton {
        id: clearButton
        objectName: "listFilterClear"
        visible: field.text.length > 0
        x: field.rtl ? 6 : field.width - width - 6
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        hoverEnabled: true
        focusPolicy: Qt.NoFocus
        Accessible.name: Tr.t("filter.clear")
        contentItem: MaterialIcon {
            name: "close"
            size: 18
            color: Theme.secondaryText
        }
        background: Rectangle {
            radius: 17
            color: Theme.withAlpha(Theme.onSurface, clearButton.pressed ? 0.14 : clearButton.hovered ? 0.08 : 0)
        }
        onClicked: field.clear()
        OmbrelToolTip { text: Tr.t("filter.clear"); shown: clearButton.hovered }
    }
}

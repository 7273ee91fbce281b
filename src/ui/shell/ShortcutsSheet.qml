import QtQuick
import QtQuick.Layouts
import Ombrel

// The keyboard shortcuts: what each does, in the interface language, beside its keys.
OmbrelBottomSheet {
    id: sheet

    // Key names stay as printed on the keys.
    readonly property var entries: [
        { key: "shortcuts.tabs", keys: "Ctrl+1 … Ctrl+5" },
        { key: "shortcuts.refresh", keys: "Ctrl+R, F5" },
        { key: "shortcuts.filter", keys: "Ctrl+F" },
        { key: "shortcuts.copy", keys: "Ctrl+C" },
        { key: "shortcuts.move", keys: "Tab, Shift+Tab" },
        { key: "shortcuts.activate", keys: "Space, Enter" },
        { key: "shortcuts.arrows", keys: "← → ↑ ↓" },
        { key: "shortcuts.scroll", keys: "PgUp, PgDn, Home, End" },
        { key: "shortcuts.close", keys: "Esc" },
        { key: "shortcuts.help", keys: "F1, Ctrl+?" },
        { key: "shortcuts.quit", keys: "Ctrl+Q" }
    ]

    OmbrelText {
        objectName: "shortcutsTitle"
        width: parent.width
        textStyle: "titleLarge"
        text: Tr.t("shortcuts.title")
        horizontalAlignment: Text.AlignLeft
    }

    Repeater {
        model: sheet.entries
        delegate: RowLayout {
            id: entry
            required property var modelData
            width: parent.width
            spacing: 12

            OmbrelText {
                Layout.fillWidth: true
                textStyle: "bodyMedium"
                text: Tr.t(entry.modelData.key)
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
            }
            Rectangle {
                Layout.preferredWidth: keysText.implicitWidth + 16
                Layout.preferredHeight: keysText.implicitHeight + 8
                radius: 6
                color: Theme.raisedSurface
                border.width: 1
                border.color: Theme.withAlpha(Theme.outline, 0.6)
                Text {
                    id: keysText
                    anchors.centerIn: parent
                    text: entry.modelData.keys
                    color: Theme.onSurface
                    font.pixelSize: 13
                    font.weight: Font.Medium
                }
            }
        }
    }
}

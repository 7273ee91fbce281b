pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ombrel

// A card's or row's actions on a right-click or the Menu key: the same actions its own
// buttons offer, in the current language, mirrored right to left, kept inside the window.
Menu {
    id: contextMenu

    // Action kinds in order, from "launch", "copy", "qr", "share" and "favorite", or the
    // best-server card's "connect", "test", "retest" and "testing" (shown disabled).
    property list<string> kinds: []
    // Whether the item is a favourite now: the entry offers the other state.
    property bool favorite: false
    readonly property var looks: ({
        launch: { icon: "send", key: "common.openInTelegram" },
        copy: { icon: "content_copy", key: "common.copy" },
        qr: { icon: "qr_code_2", key: "common.qr" },
        share: { icon: "share", key: "common.share" },
        // The best-server card's own actions.
        connect: { icon: "bolt", key: "best.connect" },
        test: { icon: "bolt", key: "best.find" },
        retest: { icon: "refresh", key: "best.retest" },
        testing: { icon: "hourglass_empty", key: "best.testingShort" }
    })

    signal chosen(string kind)

    // Opens at an item-local point; the popup keeps itself inside the window's margins.
    // Opened from the keyboard, the first entry is current, so arrows and Return work at once.
    function openAt(x, y, fromKeyboard) {
        contextMenu.popup(x, y)
        if (fromKeyboard)
            contextMenu.currentIndex = 0
    }

    objectName: "cardContextMenu"
    padding: 6
    margins: 8
    modal: false
    background: Rectangle {
        implicitWidth: 220
        radius: 12
        color: Theme.surface
        border.width: 1
        border.color: Theme.withAlpha(Theme.outline, 0.6)
    }

    Repeater {
        model: contextMenu.kinds
        MenuItem {
            id: entry
            required property string modelData
            readonly property bool isFavorite: modelData === "favorite"
            readonly property string label: isFavorite
                ? Tr.t(contextMenu.favorite ? "activity.removeFav" : "activity.addFav")
                : Tr.t(contextMenu.looks[modelData].key)
            objectName: "menu_" + modelData
            enabled: modelData !== "testing"
            implicitHeight: 44
            text: label
            Accessible.name: label
            LayoutMirroring.enabled: Tr.rtl
            LayoutMirroring.childrenInherit: true
            contentItem: Row {
                spacing: 12
                MaterialIcon {
                    name: entry.isFavorite ? (contextMenu.favorite ? "favorite" : "favorite_border")
                                           : contextMenu.looks[entry.modelData].icon
                    size: 20
                    color: entry.isFavorite && contextMenu.favorite ? "#FF4D6D" : Theme.onSurface
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "menuLabel"
                    text: entry.label
                    color: Theme.onSurface
                    font.pixelSize: 14
                    horizontalAlignment: Text.AlignLeft
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            background: Rectangle {
                radius: 8
                color: Theme.onSurface
                opacity: entry.highlighted ? 0.08 : 0
            }
            onTriggered: contextMenu.chosen(modelData)
        }
    }
}

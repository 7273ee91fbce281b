import QtQuick
import Ombrel

// Where the promotion banner sits between the tab pages and the bar. Empty until the
// promotions land; `onSettings` is what the banner needs to know about the shell.
Item {
    property bool onSettings: false
    implicitHeight: 0
}

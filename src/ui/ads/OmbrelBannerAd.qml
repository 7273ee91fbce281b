import QtQuick

// The banner slot under the tab content. No banner is ever loaded, so it shows nothing and
// takes no space.
Item {
    // True while the settings tab is selected.
    property bool settingsSelected: false

    readonly property bool loaded: false

    visible: loaded
    implicitHeight: 0
    implicitWidth: 0
}

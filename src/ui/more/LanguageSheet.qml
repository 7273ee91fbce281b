import QtQuick
import QtQuick.Controls
import Ombrel

// The language picker: one row per supported language, the current one checked. Choosing
// a row switches the whole interface, then closes the sheet.
OmbrelBottomSheet {
    id: sheet

    // The language part of the current locale ("fa" of "fa_IR").
    readonly property string currentCode: LocaleController.locale.split(/[_-]/)[0]

    bottomPadding: 8

    // Built outside the deferred contentItem, so that its parts can have ids.
    readonly property Item _languages: Column {
        spacing: 0
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true

        OmbrelText {
            width: parent.width
            textStyle: "titleLarge"
            text: Tr.t("lang.title")
            horizontalAlignment: Text.AlignLeft
            bottomPadding: 8
        }

        Repeater {
            model: LocaleController.languages
            delegate: ItemDelegate {
                id: languageRow
                required property var modelData
                readonly property bool current: modelData.code === sheet.currentCode

                objectName: "language_" + modelData.code
                Accessible.name: modelData.nativeName
                Accessible.description: modelData.englishName
                Accessible.checkable: true
                Accessible.checked: languageRow.current
                width: parent.width
                // Rows are the sheet's keyboard stops (a delegate takes no focus by default);
                // the current language has it on opening, the arrows move between rows.
                focusPolicy: Qt.StrongFocus
                focus: current
                Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.TabFocusReason)
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                leftPadding: 0
                rightPadding: 0
                topPadding: 10
                bottomPadding: 10
                onClicked: {
                    LocaleController.setLocale(modelData.code)
                    sheet.close()
                }
                background: Rectangle {
                    radius: 12
                    color: Theme.onSurface
                    opacity: languageRow.pressed ? 0.1 : languageRow.hovered ? 0.04 : 0
                }
                OmbrelFocusRing { controlRadius: 12; outset: 0 }
                // Built outside the deferred contentItem, so that its parts can have ids.
                readonly property Item _face: Item {
                    implicitHeight: Math.max(names.implicitHeight, 24)
                    Column {
                        id: names
                        anchors.left: parent.left
                        anchors.right: check.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        OmbrelText {
                            width: parent.width
                            textStyle: "titleMedium"
                            text: languageRow.modelData.nativeName
                            horizontalAlignment: Text.AlignLeft
                        }
                        OmbrelText {
                            width: parent.width
                            textStyle: "bodySmall"
                            text: languageRow.modelData.englishName
                            horizontalAlignment: Text.AlignLeft
                        }
                    }
                    MaterialIcon {
                        id: check
                        objectName: "currentMark"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: languageRow.current
                        name: "check_circle"
                        color: Theme.primaryText
                    }
                }
                contentItem: languageRow._face
            }
        }
    }
    contentItem: sheet._languages
}

import QtQuick
import QtQuick.Controls
import QtTest
import Ombrel

// A list row holding the keyboard focus is followed when the list re-sorts it out of the
// viewport: the list scrolls to it, and the row is drawn there (not left culled by the view
// for the old viewport). Twice in one run, down and back up.
TestCase {
    id: testCase
    name: "FocusReveal"
    width: 300
    height: 320
    visible: true
    when: windowShown

    ListModel { id: rows }

    Component {
        id: listComponent
        OmbrelListView {
            width: testCase.width
            height: testCase.height
            cacheBuffer: 800
            currentIndex: -1
            model: rows
            delegate: Rectangle {
                required property int key
                required property bool tall
                width: ListView.view.width
                height: tall ? 600 : 100
                color: "#3060c0"
                Button {
                    objectName: "rowButton" + parent.key
                    anchors.centerIn: parent
                    text: "Row " + parent.key
                }
            }
        }
    }

    function rowButton(list, key) {
        return findChild(list.contentItem, "rowButton" + key)
    }

    function test_followedRowIsDrawnWhereItMoved() {
        rows.clear()
        for (let i = 0; i < 12; ++i)
            rows.append({ key: i, tall: false })
        const list = createTemporaryObject(listComponent, testCase)
        waitForRendering(list)
        // Tab lands on the second row's button, as the keyboard would.
        list.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        tryVerify(() => rowButton(list, 1) && rowButton(list, 1).activeFocus)
        const button = rowButton(list, 1)
        verify(button.visualFocus)
        const row = button.parent

        // The row above grows and shrinks: the focused row moves out of the viewport while
        // the list lays it out (or the list keeps it put when the row above is scrolled past).
        for (const tall of [true, false, true, false]) {
            rows.setProperty(0, "tall", tall)
            waitForRendering(list)
            // Scrolled so that the focused button lies inside the view.
            tryVerify(() => {
                const r = list.mapFromItem(button, 0, 0, button.width, button.height)
                return r.y >= 0 && r.y + r.height <= list.height
            }, 3000, "focused button scrolled into view (row above tall: " + tall + ")")
            verify(button.activeFocus)
            waitForRendering(list)
            // The row's colour is drawn beside the button.
            const image = grabImage(list)
            const at = list.mapFromItem(row, 10, button.y + button.height / 2)
            compare(String(image.pixel(at.x, at.y)), String(Qt.color("#3060c0")),
                    "focused row drawn (row above tall: " + tall + ")")
        }
    }
}

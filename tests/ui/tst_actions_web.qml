import QtQuick
import QtTest
import Ombrel

// The in-app page for a link: open it in the browser through the service, or copy it.
Item {
    id: root
    width: 420
    height: 860

    property var calls: []
    // The service's two entry points the page uses.
    property var fakeService: ({
        OpenBrowser: function (context, link, isInline) { root.calls.push(["open", context, link, isInline]) },
        shareVia: function (context, channel, text) { root.calls.push(["share", context, channel, text]) }
    })

    Component {
        id: pageComponent
        WebViewExample {
            anchors.fill: parent
            service: root.fakeService
            link: "https://example.com/a?b=c"
        }
    }

    TestCase {
        name: "WebViewExample"
        when: windowShown

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = findByName(kids[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_buttons_data() {
            return [
                { tag: "open in browser", button: "webOpen", call: ["open", "https://example.com/a?b=c", false] },
                { tag: "copy link", button: "webCopy", call: ["share", "copy", "https://example.com/a?b=c"] }
            ]
        }
        function test_buttons(data) {
            root.calls = []
            const page = createTemporaryObject(pageComponent, root)
            compare(findByName(page, "webLink").text, "https://example.com/a?b=c")
            const button = findByName(page, data.button)
            waitForItemPolished(button.parent)
            mouseClick(button)
            compare(root.calls.length, 1)
            verify(root.calls[0][1] === page)
            compare([root.calls[0][0]].concat(root.calls[0].slice(2)), data.call)
        }
    }
}

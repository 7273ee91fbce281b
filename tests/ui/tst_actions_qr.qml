import QtQuick
import QtTest
import Ombrel

// The QR code item: white rounded square, finder patterns in the colour given, data
// modules as dots in 0xFF14171D, and no repaint unless something drawn changes.
Rectangle {
    id: root
    width: 300
    height: 300
    // Shows through where the square's corners are rounded off.
    color: "#00FF00"

    Component {
        id: qrComponent
        QrCodeItem {
            width: 240
            height: 240
            text: "tg://proxy?server=203.0.113.7&port=443&secret=dd0123456789abcdef0123456789abcdef"
        }
    }

    TestCase {
        name: "QrCodeItem"
        when: windowShown

        // Centre of module (x, y) in item pixels.
        function moduleCentre(item, x, y) {
            const m = (item.width - 24) / item.modules
            return Qt.point(12 + (x + 0.5) * m, 12 + (y + 0.5) * m)
        }
        function pixelAt(image, p) {
            return image.pixel(Math.floor(p.x), Math.floor(p.y))
        }

        function test_drawing_data() {
            return [
                { tag: "light primary", primary: "#E8895A" },
                { tag: "dark primary", primary: "#FFB38A" }
            ]
        }
        function test_drawing(data) {
            const item = createTemporaryObject(qrComponent, root, { finderColor: data.primary })
            verify(item.modules >= 21)
            const image = grabImage(item)
            const n = item.modules
            // Outer ring and centre of each finder pattern.
            for (const o of [Qt.point(0, 0), Qt.point(n - 7, 0), Qt.point(0, n - 7)]) {
                verify(Qt.colorEqual(pixelAt(image, moduleCentre(item, o.x, o.y + 3)), data.primary), "ring " + o)
                verify(Qt.colorEqual(pixelAt(image, moduleCentre(item, o.x + 3, o.y + 3)), data.primary), "centre " + o)
                verify(Qt.colorEqual(pixelAt(image, moduleCentre(item, o.x + 1, o.y + 3)), "white"), "gap " + o)
            }
            // The timing row is dark on even columns: dots in the data colour.
            verify(Qt.colorEqual(pixelAt(image, moduleCentre(item, 8, 6)), "#14171D"))
            verify(Qt.colorEqual(pixelAt(image, moduleCentre(item, 9, 6)), "white"))
            // White margin, and the rounded corner left clear.
            verify(Qt.colorEqual(pixelAt(image, Qt.point(6, 120)), "white"))
            verify(Qt.colorEqual(image.pixel(1, 1), root.color))
        }

        function test_repaintsOnlyWhenSomethingDrawnChanges() {
            const item = createTemporaryObject(qrComponent, root, { finderColor: "#E8895A" })
            grabImage(item)
            const painted = item.paintCount
            verify(painted >= 1)
            item.text = item.text
            item.finderColor = "#E8895A"
            item.dotColor = "#14171D"
            grabImage(item)
            compare(item.paintCount, painted)
            item.finderColor = "#FFB38A"
            const image = grabImage(item)
            compare(item.paintCount, painted + 1)
            verify(Qt.colorEqual(pixelAt(image, moduleCentre(item, 3, 3)), "#FFB38A"))
            item.text = "https://example.com/a"
            grabImage(item)
            compare(item.paintCount, painted + 2)
        }

        function test_textThatCannotBeEncodedDrawsOnlyTheSquare() {
            const item = createTemporaryObject(qrComponent, root, { text: "" })
            compare(item.modules, 0)
            const image = grabImage(item)
            verify(Qt.colorEqual(image.pixel(120, 120), "white"))
        }
    }
}

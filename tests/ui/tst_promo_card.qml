import QtQuick
import QtTest
import Ombrel

// The "Featured" card: nothing without promotions, one still slide for one, an endless
// self-advancing carousel with dots for more.
Item {
    id: root
    width: 420
    height: 860

    QtObject {
        id: fakePromotions
        property var opened: []
        property var openedFrom: null
        property ListModel home: ListModel {}
        function refresh() {}
        function openHome(context, id) { opened.push(id); openedFrom = context }
    }

    Component {
        id: cardComponent
        PromoCard {
            width: 420
            promotions: fakePromotions
            moveDuration: 1
        }
    }

    TestCase {
        name: "PromoCard"
        when: windowShown

        function fill(count) {
            fakePromotions.home.clear()
            fakePromotions.opened = []
            for (let i = 0; i < count; ++i)
                fakePromotions.home.append({ adId: 10 + i, image: "", description: "Promotion " + i, hasDescription: true })
        }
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

        function test_layoutBySlideCount_data() {
            return [
                { tag: "none", count: 0, shown: false, dots: false, auto: false },
                { tag: "one", count: 1, shown: true, dots: false, auto: false },
                { tag: "three", count: 3, shown: true, dots: true, auto: true }
            ]
        }
        function test_layoutBySlideCount(data) {
            fill(data.count)
            const card = createTemporaryObject(cardComponent, root)
            compare(card.slideCount, data.count)
            compare(card.visible, data.shown)
            compare(card.implicitHeight > 0, data.shown)
            compare(card.autoAdvancing, data.auto)
            if (data.shown)
                compare(findByName(card, "promoDots").visible, data.dots)
        }

        function test_advanceWrapsAround() {
            fill(3)
            const card = createTemporaryObject(cardComponent, root)
            for (const expected of [1, 2, 0]) {
                card.advance()
                tryCompare(card, "moving", false)
                compare(card.currentIndex, expected)
            }
        }

        function test_dotMovesThereAndPausesTheAdvance() {
            fill(3)
            const card = createTemporaryObject(cardComponent, root, { moveDuration: 400 })
            const dots = findByName(card, "promoDots")
            waitForItemPolished(dots)
            mouseClick(dots.children[2])
            verify(card.moving)
            verify(!card.autoAdvancing)
            tryCompare(card, "moving", false)
            compare(card.currentIndex, 2)
            verify(card.autoAdvancing)
            // And on round to the first.
            card.goTo(0)
            tryCompare(card, "moving", false)
            compare(card.currentIndex, 0)
        }

        function test_learnMoreOpensTheSlideInView() {
            fill(2)
            const card = createTemporaryObject(cardComponent, root)
            card.advance()
            tryCompare(card, "moving", false)
            const view = findByName(card, "promoCarousel")
            // The slide in view is the one under the carousel's centre.
            const button = findByName(view.childAt(view.width / 2, view.height / 2), "promoOpen")
            verify(button)
            mouseClick(button)
            compare(fakePromotions.opened, [11])
            verify(fakePromotions.openedFrom === card)
        }
    }
}

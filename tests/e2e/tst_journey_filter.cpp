// Finding in the lists: typing in the filter field over the proxy list and the V2Ray list
// narrows the drawn cards, Escape and the clear button bring every row back, Ctrl+F reaches
// the field; the same with the community list grown to a thousand proxies.
#include "catalogue_data.h"
#include "catalogue_server.h"
#include "fake_platform.h"
#include "journey.h"
#include "ui_setup.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

namespace {

// The port chips' texts of the cards drawn in the window.
QStringList drawnPortTexts(const JourneyApp &app) {
    QStringList out;
    for (QQuickItem *card : app.findAll(QStringLiteral("proxyCard"))) {
        if (!app.drawn(card))
            continue;
        // A delegate the list let go of is culled (not drawn) but still reports visible.
        auto *model = card->property("model").value<QObject *>();
        if (!model || model->property("index").toInt() < 0)
            continue;
        if (QQuickItem *chip = childNamed(card, QStringLiteral("portChip")))
            out << JourneyApp::shownText(chip);
    }
    return out;
}

// Digits as a Persian text shows them.
QString persianDigits(QString text) {
    for (QChar &c : text)
        if (c >= u'0' && c <= u'9')
            c = QChar(u'\u06F0' + (c.unicode() - u'0'));
    return text;
}

bool showsPort(const QString &chipText, const QString &port) {
    return chipText.contains(port) || chipText.contains(persianDigits(port));
}

QQuickItem *drawnField(const JourneyApp &app) {
    for (QQuickItem *field : app.findAll(QStringLiteral("listFilterField")))
        if (app.drawn(field))
            return field;
    return nullptr;
}

int listCount(const JourneyApp &app, const QString &list) {
    QQuickItem *view = app.find(list);
    return view ? view->property("count").toInt() : -1;
}

// Every card has its own menu: the one that is open, with its panel drawn inside the window.
QObject *openMenu(const JourneyApp &app) {
    for (QObject *menu : app.findAllObjects(QStringLiteral("cardContextMenu"))) {
        if (!menu->inherits("QQuickPopup") || !menu->property("opened").toBool())
            continue;
        QQuickItem *panel = panelOf(menu);
        if (panel && panel->isVisible() && app.insideWindow(panel))
            return menu;
    }
    return nullptr;
}

// The entry of an open menu for an action kind.
QQuickItem *menuEntry(QObject *menu, const QString &kind) {
    for (QObject *o : objectsNamed(panelOf(menu), QStringLiteral("menu_") + kind))
        if (auto *item = qobject_cast<QQuickItem *>(o); item && item->isVisible())
            return item;
    return nullptr;
}

// Whether the band across a card's middle, where the test clicks it, is shown: inside the
// viewport of the list it scrolls in and inside the window. (A card taller than half the
// viewport may never be shown whole, wherever the list stops.)
bool middleShown(const JourneyApp &app, QQuickItem *card) {
    const QRectF r = JourneyApp::sceneRect(card);
    const QRectF band(r.left(), r.center().y() - 24, r.width(), 48);
    QRectF view(QPointF(0, 0), QSizeF(app.window()->width(), app.window()->height()));
    for (QQuickItem *up = card->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickFlickable")) {
            view = view.intersected(JourneyApp::sceneRect(up));
            break;
        }
    return view.contains(band);
}

// The first card of this name drawn with its middle shown and still a row of its list.
QQuickItem *drawnCard(const JourneyApp &app, const QString &name) {
    for (QQuickItem *card : app.findAll(name)) {
        auto *model = card->property("model").value<QObject *>();
        if (app.drawn(card) && middleShown(app, card) && (!model || model->property("index").toInt() >= 0))
            return card;
    }
    return nullptr;
}

// Right-clicks shown cards of this name (proxy cards) until one opens its menu; gives the menu and the card
// it belongs to. Cards may move between being found and being clicked while fresh probes
// re-sort the list, so the card is the menu's own, not the one aimed at.
std::pair<QObject *, QQuickItem *> openCardMenu(const JourneyApp &app, const QString &name) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 45000) {
        QQuickItem *card = drawnCard(app, name);
        if (!card) {
            // Something shown late above the list (the update banner) can push every card's
            // middle out of its viewport: scroll on to the next one.
            if (QQuickItem *list = app.find(QStringLiteral("proxyList")))
                app.wheel(list, 1);
            QTest::qWait(300);
            continue;
        }
        app.rightClick(card, QPointF(card->width() - 12, card->height() / 2));
        QObject *menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = openMenu(app)) != nullptr; }, 2000))
            continue;
        for (auto *up = menu->property("parent").value<QQuickItem *>(); up; up = up->parentItem())
            if (up->objectName() == name)
                return {menu, up};
        return {menu, nullptr};
    }
    return {nullptr, nullptr};
}

} // namespace

class TestJourneyFilter : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

    // Types a port of the drawn cards into the field; every drawn card then shows that port
    // and fewer rows are listed. Returns the narrowed row count.
    static int narrowByPort(const JourneyApp &app, QQuickItem *field, int all) {
        QStringList ports;
        for (QQuickItem *card : app.findAll(QStringLiteral("proxyCard")))
            if (card->isVisible())
                ports << card->property("port").toString();
        ports.removeDuplicates();
        if (ports.size() < 2) {
            QTest::qFail("the list needs two ports to narrow", __FILE__, __LINE__);
            return -1;
        }
        const QString port = ports.last();
        app.click(field);
        app.typeText(port);
        if (!QTest::qWaitFor([&] { return listCount(app, QStringLiteral("proxyList")) < all; }, 3000)) {
            QTest::qFail("typing did not narrow the list", __FILE__, __LINE__);
            return -1;
        }
        // The cards sit below the best-server card: bring them into view.
        QStringList chips;
        for (int notch = 0; notch < 12 && (chips = drawnPortTexts(app)).isEmpty(); ++notch) {
            app.wheel(app.find(QStringLiteral("proxyList")), 1);
            QTest::qWait(150);
        }
        if (chips.isEmpty())
            QTest::qFail("no card drawn after narrowing", __FILE__, __LINE__);
        for (const QString &chip : chips)
            if (!showsPort(chip, port))
                QTest::qFail(qPrintable(QStringLiteral("a card of another port than %1 is drawn: %2 of %3")
                                            .arg(port, chip, chips.join(u','))),
                             __FILE__, __LINE__);
        return listCount(app, QStringLiteral("proxyList"));
    }

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    void typingNarrowsAndEscapeClears_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::persian(), JourneyState::narrow()});
    }
    void typingNarrowsAndEscapeClears() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 15000));
        QQuickItem *field = drawnField(app);
        QVERIFY(field);
        QVERIFY(app.insideWindow(field));
        QTRY_VERIFY(listCount(app, QStringLiteral("proxyList")) > 2);
        const int all = listCount(app, QStringLiteral("proxyList"));

        for (int round = 0; round < 2; ++round) {
            const int narrowed = narrowByPort(app, field, all);
            QVERIFY(narrowed > 0 && narrowed < all);
            if (round == 0) {
                app.key(Qt::Key_Escape);
            } else {
                QQuickItem *clear = app.find(QStringLiteral("listFilterClear"));
                QVERIFY(clear && app.drawn(clear));
                app.click(clear);
            }
            QTRY_COMPARE(listCount(app, QStringLiteral("proxyList")), all);
            QCOMPARE(JourneyApp::shownText(field), QString());
            app.waitFrame();
            // All rows are back; where the list rests depends on how tall its header is (a
            // two-line banner, a promotion): the cards may sit below the fold, as the user
            // would find them, so wheel down to them.
            QTRY_VERIFY_WITH_TIMEOUT(!app.findAll(QStringLiteral("proxyCard")).isEmpty(), 15000);
            for (int notch = 0; notch < 12 && drawnPortTexts(app).isEmpty(); ++notch) {
                app.wheel(app.find(QStringLiteral("proxyList")), 1);
                QTest::qWait(150);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!drawnPortTexts(app).isEmpty(), 15000);

            // Ctrl+F reaches the field from elsewhere in the window.
            app.key(Qt::Key_Tab);
            app.key(Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY(field->hasActiveFocus());
        }
    }

    // The V2Ray list narrows by protocol the same way.
    void v2rayNarrowsByProtocol() {
        const JourneyState state = JourneyState::installedLight();
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        app.click(app.waitFor(QStringLiteral("tab1")));
        QVERIFY(app.waitFor(QStringLiteral("v2rayCard"), 15000));
        QTRY_VERIFY(listCount(app, QStringLiteral("v2rayList")) > 2);
        const int all = listCount(app, QStringLiteral("v2rayList"));
        QQuickItem *field = drawnField(app);
        QVERIFY(field);
        for (int round = 0; round < 2; ++round) {
            app.key(Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY(field->hasActiveFocus());
            app.typeText(QStringLiteral("trojan"));
            QTRY_VERIFY(listCount(app, QStringLiteral("v2rayList")) < all);
            QVERIFY(listCount(app, QStringLiteral("v2rayList")) > 0);
            app.waitFrame();
            for (QQuickItem *card : app.findAll(QStringLiteral("v2rayCard")))
                if (app.drawn(card))
                    QCOMPARE(JourneyApp::shownText(childNamed(card, QStringLiteral("badge"))),
                             QStringLiteral("TROJAN"));
            app.key(Qt::Key_Escape);
            QTRY_COMPARE(listCount(app, QStringLiteral("v2rayList")), all);
        }
    }

    // Right-click on a proxy card opens its menu inside the window, in the interface's
    // language and direction; Copy puts the card's link on the clipboard. The favourite
    // entry adds it to the favourites, whose row has its own menu that copies too.
    void contextMenus_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::persian(), JourneyState::narrow()});
    }
    void contextMenus() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 15000));
        const bool rtl = state.name == QLatin1String("persian");
        const QString copyText = rtl ? QString::fromUtf8("\xda\xa9\xd9\xbe\xdb\x8c") : QStringLiteral("Copy");
        QQuickItem *card = nullptr;
        for (int notch = 0; notch < 12 && !(card = drawnCard(app, QStringLiteral("proxyCard"))); ++notch) {
            app.wheel(app.find(QStringLiteral("proxyList")), 1);
            QTest::qWait(150);
        }
        QVERIFY(card);

        for (int round = 0; round < 2; ++round) {
            const int writes = int(m_home->platform().clipboard->writes.size());
            const auto [menu, owner] = openCardMenu(app, QStringLiteral("proxyCard"));
            QVERIFY(menu);
            QVERIFY(owner);
            const QString link = owner->property("link").toString();
            QVERIFY(link.startsWith(QStringLiteral("tg://proxy")));
            QQuickItem *copy = menuEntry(menu, QStringLiteral("copy"));
            QVERIFY(copy);
            QVERIFY(JourneyApp::inside(copy, panelOf(menu)));
            QVERIFY(app.insideWindow(panelOf(menu)));
            // Labelled in the interface language, icon at the reading start.
            QQuickItem *label = childNamed(copy, QStringLiteral("menuLabel"));
            QVERIFY(label);
            QCOMPARE(JourneyApp::shownText(label), copyText);
            // The entry lays itself out once the menu has its width.
            QTRY_VERIFY(
                rtl ? JourneyApp::sceneRect(label).center().x() > JourneyApp::sceneRect(copy).center().x()
                    : JourneyApp::sceneRect(label).center().x() < JourneyApp::sceneRect(copy).center().x());
            app.click(copy);
            QTRY_VERIFY(m_home->platform().clipboard->writes.size() > writes);
            QCOMPARE(m_home->platform().clipboard->writes.last(), link);
            QTRY_VERIFY(!openMenu(app));
        }

        // Favourite from the menu, then the favourites tab's row menu copies the link.
        QObject *menu = openCardMenu(app, QStringLiteral("proxyCard")).first;
        QVERIFY(menu);
        QQuickItem *fav = menuEntry(menu, QStringLiteral("favorite"));
        QVERIFY(fav);
        app.click(fav);
        QTRY_VERIFY(!openMenu(app));
        app.click(app.waitFor(QStringLiteral("tab2")));
        QQuickItem *row = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] { return (row = drawnCard(app, QStringLiteral("activityTile"))) != nullptr; }, 5000));
        for (int round = 0; round < 2; ++round) {
            const int writes = int(m_home->platform().clipboard->writes.size());
            app.rightClick(row, QPointF(row->width() / 3, row->height() / 2));
            QVERIFY(QTest::qWaitFor([&] { return (menu = openMenu(app)) != nullptr; }, 3000));
            QVERIFY(menuEntry(menu, QStringLiteral("launch")));
            QQuickItem *copy = menuEntry(menu, QStringLiteral("copy"));
            QVERIFY(copy);
            QVERIFY(app.insideWindow(panelOf(menu)));
            app.click(copy);
            QTRY_VERIFY(m_home->platform().clipboard->writes.size() > writes);
            QCOMPARE(m_home->platform().clipboard->writes.last(), row->property("url").toString());
            QTRY_VERIFY(!openMenu(app));
        }
        // Leave the favourites as the other journeys expect them: empty.
        app.rightClick(row, QPointF(row->width() / 3, row->height() / 2));
        QVERIFY(QTest::qWaitFor([&] { return (menu = openMenu(app)) != nullptr; }, 3000));
        app.click(menuEntry(menu, QStringLiteral("favorite")));
        QTRY_VERIFY(!drawnCard(app, QStringLiteral("activityTile")));
    }

    // A thousand community proxies, loaded by scrolling to the end page after page: the
    // filter narrows all of them and Escape brings them back, twice.
    void thousandProxiesNarrow() {
        QVERIFY(m_home->service().loadDemoSeed(catalogue_service::DemoSize::large));
        const JourneyState state = JourneyState::installedLight();
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        app.click(app.waitFor(QStringLiteral("segment_our")));
        QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 15000));
        QQuickItem *list = app.find(QStringLiteral("proxyList"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                app.wheel(list, 40);
                return listCount(app, QStringLiteral("proxyList")) >= 1000;
            },
            120000));
        const int all = listCount(app, QStringLiteral("proxyList"));
        QQuickItem *field = drawnField(app);
        QVERIFY(field);
        for (int round = 0; round < 2; ++round) {
            app.key(Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY(field->hasActiveFocus());
            const int narrowed = narrowByPort(app, field, all);
            QVERIFY(narrowed > 0 && narrowed < all);
            app.key(Qt::Key_Escape);
            QTRY_COMPARE(listCount(app, QStringLiteral("proxyList")), all);
        }
        QVERIFY(m_home->service().loadDemoSeed());
    }
};

QTEST_MAIN(TestJourneyFilter)
#include "tst_journey_filter.moc"

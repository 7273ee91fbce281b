// The context menu by keyboard: the Menu key and Shift+F10 open the menu of the card that
// holds the focus or, with no card focused, of the first card drawn — the best-server card
// at the top of the list, which has a menu of its own. Each menu is drawn inside the window
// and an entry chosen in it works; twice per start, in English and Persian.
#include "controllers/proxy_controller.h"
#include "fake_platform.h"
#include "journey.h"
#include "ui_setup.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

namespace {

QQuickItem *focused(const JourneyApp &app) {
    return app.window()->activeFocusItem();
}

// Presses Tab until a drawn control of this name has the focus.
bool tabTo(const JourneyApp &app, const QString &name) {
    for (int press = 0; press < 90; ++press) {
        QQuickItem *item = focused(app);
        if (item && item->objectName() == name && item->isVisible())
            return true;
        app.key(Qt::Key_Tab);
    }
    qWarning("Tab never reached %s", qPrintable(name));
    return false;
}

QQuickItem *ancestorNamed(QQuickItem *item, const QString &name) {
    for (; item; item = item->parentItem())
        if (item->objectName() == name)
            return item;
    return nullptr;
}

// The card menu that is open with its panel drawn, else null.
QObject *openMenu(const JourneyApp &app) {
    QList<QObject *> all;
    QQuickItem *content = app.window()->contentItem();
    all += objectsNamed(content->parentItem() ? content->parentItem() : content,
                        QStringLiteral("cardContextMenu"));
    for (QObject *menu : all)
        if (menu->property("opened").toBool() && panelOf(menu) && panelOf(menu)->isVisible())
            return menu;
    return nullptr;
}

QQuickItem *ownerOf(QObject *menu) {
    return menu->property("parent").value<QQuickItem *>();
}

QQuickItem *entryOf(QObject *menu, const QString &kind) {
    QList<QObject *> all;
    all += objectsNamed(panelOf(menu), QStringLiteral("menu_") + kind);
    for (QObject *o : all)
        if (auto *item = qobject_cast<QQuickItem *>(o); item && item->isVisible())
            return item;
    return nullptr;
}

} // namespace

class TestJourneyCardMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    void menuKeyOpensCardMenu_data() {
        QTest::addColumn<JourneyState>("state");
        for (const JourneyState &s : {JourneyState::installedLight(), JourneyState::persian()})
            QTest::newRow(qPrintable(s.name)) << s;
    }
    void menuKeyOpensCardMenu() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 15000));
        QQuickItem *best = app.waitFor(QStringLiteral("bestServerCard"), 15000);
        QVERIFY(best);
        auto *run = best->property("run").value<QObject *>();
        QVERIFY(run);

        for (int round = 0; round < 2; ++round) {
            // Both keys do both jobs: each round swaps them.
            const auto menuKey = [&](bool first) {
                if (first == (round == 0))
                    app.key(Qt::Key_Menu);
                else
                    app.key(Qt::Key_F10, Qt::ShiftModifier);
            };

            // No card focused (the header's refresh button is): the best-server card's menu,
            // whose test entry runs the test of every server.
            QVERIFY(tabTo(app, QStringLiteral("refreshButton")));
            // The list back at its top, where the best-server card is the first card drawn.
            QQuickItem *list = app.find(QStringLiteral("proxyList"));
            QVERIFY(list);
            app.wheel(list, -40);
            QTRY_VERIFY_WITH_TIMEOUT(app.insideWindow(best) && JourneyApp::inside(best, list), 15000);
            QTRY_VERIFY_WITH_TIMEOUT(!ProxyController::to()->loadingFor(QStringLiteral("my")), 15000);
            QVERIFY(!run->property("running").toBool());
            const bool hadBest = run->property("hasBest").toBool();
            menuKey(true);
            QObject *menu = nullptr;
            QVERIFY2(QTest::qWaitFor([&] { return (menu = openMenu(app)) != nullptr; }, 3000),
                     "no menu for the first card drawn");
            QCOMPARE(ancestorNamed(ownerOf(menu), QStringLiteral("bestServerCard")), best);
            QTRY_VERIFY(app.insideWindow(panelOf(menu)));
            QQuickItem *test = entryOf(menu, hadBest ? QStringLiteral("retest") : QStringLiteral("test"));
            QVERIFY(test);
            QVERIFY(JourneyApp::inside(test, panelOf(menu)));
            QSignalSpy runState(run, SIGNAL(stateChanged()));
            // Opened by a key, the first entry is current: the arrows walk to the test entry
            // ("connect", "copy", "qr", "retest" once there is a best) and Return runs it.
            if (hadBest)
                for (int step = 0; step < 3; ++step)
                    app.key(Qt::Key_Down);
            app.key(Qt::Key_Return);
            QTRY_VERIFY(!openMenu(app));
            QTRY_VERIFY(runState.count() > 0);
            QTRY_VERIFY_WITH_TIMEOUT(!run->property("running").toBool(), 30000);
            QVERIFY(run->property("hasBest").toBool());

            // A proxy card focused (its Copy button): that card's menu, worked by the arrows
            // and Return; Copy puts the card's link on the clipboard.
            QVERIFY(tabTo(app, QStringLiteral("copyButton")));
            QQuickItem *card = ancestorNamed(focused(app), QStringLiteral("proxyCard"));
            QVERIFY(card);
            const QString link = card->property("link").toString();
            QVERIFY(link.startsWith(QStringLiteral("tg://proxy")));
            menuKey(false);
            QVERIFY2(QTest::qWaitFor([&] { return (menu = openMenu(app)) != nullptr; }, 3000),
                     "no menu for the focused card");
            QCOMPARE(ancestorNamed(ownerOf(menu), QStringLiteral("proxyCard")), card);
            QTRY_VERIFY(app.insideWindow(panelOf(menu)));
            QVERIFY(entryOf(menu, QStringLiteral("copy")));
            const qsizetype writes = m_home->platform().clipboard->writes.size();
            app.key(Qt::Key_Down); // from "Open in Telegram" to "Copy"
            app.key(Qt::Key_Return);
            QTRY_VERIFY(!openMenu(app));
            QTRY_COMPARE(m_home->platform().clipboard->writes.size(), writes + 1);
            QCOMPARE(m_home->platform().clipboard->writes.last(), link);
        }
    }
};

QTEST_MAIN(TestJourneyCardMenu)
#include "tst_journey_card_menu.moc"

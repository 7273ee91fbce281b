// Saved lists for blocked networks: lists fetched once come back, marked with their age,
// when the service cannot be reached at the next start (through the failure panel's offer
// or Continue anyway) and when only the list requests fail; once the service answers
// again, a refresh replaces them and the mark goes.
#include "catalogue_server.h"
#include "client/saved_lists.h"
#include "journey.h"
#include "ui_setup.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using catalogue_service::CatalogueServer;

namespace {

CatalogueServer::Fault dropEveryRequest() {
    CatalogueServer::Fault fault;
    fault.kind = CatalogueServer::Fault::Kind::close;
    return fault;
}

CatalogueServer::Fault serviceError() {
    CatalogueServer::Fault fault;
    fault.kind = CatalogueServer::Fault::Kind::status;
    fault.status = 503;
    return fault;
}

// The screen of this name the shell shows, once it is on screen.
QQuickItem *shownScreen(const JourneyApp &app, const QString &name) {
    for (QQuickItem *screen : app.findAll(name))
        if (screen->isVisible() && app.insideWindow(screen))
            return screen;
    return nullptr;
}

QQuickItem *drawnCard(const JourneyApp &app, QQuickItem *screen, const QString &name) {
    for (QQuickItem *card : childrenNamed(screen, name))
        if (app.drawn(card))
            return card;
    return nullptr;
}

} // namespace

class TestJourneySavedLists : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

    // The mark over a list: drawn inside the window and the screen, showing `expected`,
    // its icon at the start of the line (the right in right-to-left languages), on the
    // raised surface it paints.
    void checkMark(const JourneyApp &app, QQuickItem *screen, const QString &expected, bool rtl) {
        QQuickItem *mark = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (mark = childNamed(screen, QStringLiteral("savedListMark"))) && mark->isVisible(), 20000);
        QQuickItem *text = childNamed(mark, QStringLiteral("savedListText"));
        QQuickItem *icon = childNamed(mark, QStringLiteral("savedListIcon"));
        QVERIFY(text && icon);
        app.waitFrame();
        QCOMPARE(JourneyApp::shownText(text), expected);
        QVERIFY(app.drawnWhole(mark));
        QVERIFY(JourneyApp::inside(mark, screen));
        QVERIFY(JourneyApp::inside(text, mark));
        QVERIFY(!text->property("truncated").toBool());
        const QRectF iconRect = JourneyApp::sceneRect(icon);
        const QRectF textRect = JourneyApp::sceneRect(text);
        QVERIFY2(rtl ? iconRect.left() >= textRect.right() - 0.5 : iconRect.right() <= textRect.left() + 0.5,
                 qPrintable(QStringLiteral("icon %1, text %2").arg(iconRect.left()).arg(textRect.left())));
        // The end of the line holds neither icon nor text: the mark's own surface is seen there.
        const QPointF end(rtl ? 5 : mark->width() - 5, mark->height() / 2);
        QVERIFY(sameColour(app.colourAt(mark, end), mark->property("color").value<QColor>()));
    }

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }
    void init() {
        QVERIFY(QDir(SavedLists::defaultFolder()).removeRecursively());
        m_home->service().clearFaults();
    }
    void cleanup() { m_home->service().clearFaults(); }

    void savedListsWhileTheServiceIsUnreachable_data() {
        QTest::addColumn<JourneyState>("state");
        QTest::addColumn<QString>("mark");
        QTest::newRow("installed") << JourneyState::installedLight()
                                   << QStringLiteral("Offline list, saved just now");
        QTest::newRow("persian") << JourneyState::persian()
                                 << QString::fromUtf8(
                                        "فهرست آفلاین، ذخیره‌شده همین حالا");
    }
    void savedListsWhileTheServiceIsUnreachable() {
        QFETCH(JourneyState, state);
        QFETCH(QString, mark);
        const bool rtl = !state.locale.isEmpty();
        m_home->prepare(state);

        // Fetched once: the proxy list of the first tab and the V2Ray list.
        {
            JourneyApp app(*m_home, state);
            QVERIFY(app.waitForShell());
            QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 20000));
            app.click(app.waitFor(QStringLiteral("tab1")));
            QVERIFY(app.waitFor(QStringLiteral("v2rayCard"), 20000));
        }

        // The service drops every request; two starts, one through each way past the panel.
        m_home->service().setFault(QStringLiteral("*"), dropEveryRequest());
        for (const char *way : {"savedListsButton", "continueButton"}) {
            m_home->prepare(state);
            JourneyApp app(*m_home, state);
            QQuickItem *offer = app.waitFor(QStringLiteral("savedListsButton"), 60000);
            QVERIFY(offer);
            QVERIFY(app.drawn(offer));
            QVERIFY(app.drawn(app.waitFor(QStringLiteral("continueButton"))));
            QCOMPARE(JourneyApp::shownText(offer),
                     rtl ? QString::fromUtf8("نمایش فهرست‌های ذخیره‌شده")
                         : QStringLiteral("Show saved lists"));
            app.click(app.waitFor(QString::fromLatin1(way)));
            QVERIFY(app.waitForShell());

            QQuickItem *servers = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(servers = shownScreen(app, QStringLiteral("serversScreen")), 15000);
            checkMark(app, servers, mark, rtl);
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY_WITH_TIMEOUT(drawnCard(app, servers, QStringLiteral("proxyCard")), 20000);
            QVERIFY(!childNamed(servers, QStringLiteral("listError"))->isVisible());

            app.click(app.waitFor(QStringLiteral("tab1")));
            QQuickItem *v2ray = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(v2ray = shownScreen(app, QStringLiteral("v2rayScreen")), 15000);
            checkMark(app, v2ray, mark, rtl);
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY_WITH_TIMEOUT(drawnCard(app, v2ray, QStringLiteral("v2rayCard")), 20000);
        }
    }

    // The service answers but its lists fail: the saved ones show; once the lists answer,
    // Refresh replaces them, on each screen, and the mark goes.
    void refreshReplacesTheSavedList_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::persian()});
    }
    void refreshReplacesTheSavedList() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        {
            JourneyApp app(*m_home, state);
            QVERIFY(app.waitForShell());
            QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 20000));
            app.click(app.waitFor(QStringLiteral("tab1")));
            QVERIFY(app.waitFor(QStringLiteral("v2rayCard"), 20000));
        }

        for (int round = 0; round < 2; ++round) {
            for (const char *endpoint : {"api/proxies", "api/v2ray"})
                m_home->service().setFault(QString::fromLatin1(endpoint), serviceError());
            m_home->prepare(state);
            JourneyApp app(*m_home, state);
            QVERIFY(app.waitForShell());
            QQuickItem *servers = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(servers = shownScreen(app, QStringLiteral("serversScreen")), 15000);
            QQuickItem *serversMark = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((serversMark = childNamed(servers, QStringLiteral("savedListMark"))) &&
                                         app.drawn(serversMark),
                                     20000);
            app.click(app.waitFor(QStringLiteral("tab1")));
            QQuickItem *v2ray = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(v2ray = shownScreen(app, QStringLiteral("v2rayScreen")), 15000);
            QQuickItem *v2rayMark = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((v2rayMark = childNamed(v2ray, QStringLiteral("savedListMark"))) &&
                                         app.drawn(v2rayMark),
                                     20000);

            m_home->service().clearFaults();
            app.click(childNamed(v2ray, QStringLiteral("refreshButton")));
            QTRY_VERIFY_WITH_TIMEOUT(!v2rayMark->isVisible(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(drawnCard(app, v2ray, QStringLiteral("v2rayCard")), 20000);

            app.click(app.waitFor(QStringLiteral("tab0")));
            QTRY_VERIFY_WITH_TIMEOUT(shownScreen(app, QStringLiteral("serversScreen")) == servers, 15000);
            QVERIFY(serversMark->isVisible()); // each list is replaced by its own fetch
            app.click(childNamed(servers, QStringLiteral("refreshButton")));
            QTRY_VERIFY_WITH_TIMEOUT(!serversMark->isVisible(), 20000);
            // The fresh list's cards; the first may sit below the promotion card, out of view.
            QTRY_VERIFY_WITH_TIMEOUT(!childrenNamed(servers, QStringLiteral("proxyCard")).isEmpty(), 20000);
            QCOMPARE(childNamed(servers, QStringLiteral("serverListView"))->property("mode").toString(),
                     QStringLiteral("list"));
        }
    }
};

QTEST_MAIN(TestJourneySavedLists)
#include "tst_journey_saved_lists.moc"

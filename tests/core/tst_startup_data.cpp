// What the start leaves to arrive late: promotions and news that answer after the home
// screen is up, and server probes started while the window is still being built.
#include "client/static.h"
#include "controllers/news_controller.h"
#include "controllers/promotions.h"
#include "platform/pref_keys.h"
#include "platform/pref_store.h"
#include "process_fixture.h"
#include "quality/server_quality_service.h"
#include "services/in_app_notice_service.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

Ads popup(qint64 id) {
    return Ads{id, QStringLiteral("popup"), QString(), false, QStringLiteral("Notice %1").arg(id), QString()};
}

News news(qint64 id) {
    return News{id, QStringLiteral("Title %1").arg(id), QString(), QString()};
}

// Completes with true without suspending, so closing a notice in these tests does not depend on a
// reply from a service.
QCoro::Task<bool> noReport(qint64) {
    co_return true;
}

} // namespace

// Stands in for a screen: shown or hidden, and saying when that changes.
class FakeView : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)
public:
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) {
        // No signal without a real change. A view that stays shown is therefore silent, and a late
        // notice has to be brought out by the arrival itself.
        if (visible == m_visible)
            return;
        m_visible = visible;
        Q_EMIT visibleChanged();
    }
Q_SIGNALS:
    void visibleChanged();

private:
    bool m_visible = true;
};

class TestStartupData : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessFixture> m_fixture;
    // Borrowed from the fixture and valid only as long as it lives, so cleanup() clears it before
    // destroying the fixture.
    PrefStore *m_prefs = nullptr;

    // The first refresh runs before the test fills Static::ads; a later refresh then plays the
    // part of the late arrival.
    std::unique_ptr<Promotions> makePromotions() {
        auto p = std::make_unique<Promotions>();
        p->setImpressionSender(&noReport);
        p->refresh();
        return p;
    }
    // The marker tells a key that was never written from one that holds an empty string.
    QString seen() const { return m_prefs->getString(PrefKeys::seenNotices.key()).value_or("<absent>"); }
    std::optional<qint64> lastRead() const { return m_prefs->getInt(PrefKeys::lastRead.key()); }

private Q_SLOTS:
    // Runs for each data row as well, so a row does not see the preferences written by the one
    // before it; the check for an absent key relies on this.
    void init() {
        m_fixture = std::make_unique<ProcessFixture>();
        m_prefs = m_fixture->prefs();
    }
    void cleanup() {
        m_prefs = nullptr;
        m_fixture.reset();
    }

    // The servers tab asks for its notice before the promotions have answered.
    void aNoticeThatArrivesLateIsShownOnceWhileItsViewIsShown_data() {
        QTest::addColumn<bool>("shownOnArrival");
        QTest::newRow("servers tab shown") << true;
        QTest::newRow("another tab shown") << false;
    }
    void aNoticeThatArrivesLateIsShownOnceWhileItsViewIsShown() {
        QFETCH(bool, shownOnArrival);
        auto p = makePromotions();
        FakeView screen;
        QSignalSpy requested(p.get(), &Promotions::noticeRequested);
        // Nothing can be shown yet, so the request has to be remembered together with its view.
        p->showNoticeIfAny(&screen);
        QVERIFY(requested.isEmpty());

        // In the hidden row the view goes away before the notices arrive, so the request must wait
        // for the view's next visibleChanged.
        screen.setVisible(shownOnArrival);
        Static::ads = {popup(7), popup(9)};
        p->refresh();
        if (!shownOnArrival) {
            QVERIFY(requested.isEmpty());
            screen.setVisible(true);
        }
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().at(0).value<QObject *>(), &screen);
        // Of the two notices, 7 comes first in the list and is the one requested.
        QCOMPARE(requested.first().at(1).toMap().value("id").toLongLong(), 7);
        // Closing records the id as seen. The store is polled because the write may finish later.
        p->noticeClosed(7);
        QTRY_COMPARE(seen(), QString("7"));

        // Still one per start: neither a second arrival nor showing the tab again brings 9.
        p->refresh();
        // Hiding first is needed: setVisible(true) on a shown view would emit nothing and test
        // nothing.
        screen.setVisible(false);
        screen.setVisible(true);
        p->showNoticeIfAny(&screen);
        // Notice 9 is still in the list and unseen, so the limit of one notice per start is what
        // holds it back.
        QCOMPARE(requested.size(), 1);
    }

    void aViewGoneBeforeThePromotionsArriveGetsNothing() {
        auto p = makePromotions();
        QSignalSpy requested(p.get(), &Promotions::noticeRequested);
        {
            // Destroyed at the end of the block with its request still pending, so the later
            // refresh must not use the old pointer.
            FakeView screen;
            p->showNoticeIfAny(&screen);
        }
        Static::ads = {popup(7)};
        p->refresh();
        QVERIFY(requested.isEmpty());
        // A notice that was not shown must not be recorded as seen.
        QCOMPARE(seen(), QString("<absent>"));
    }

    // The boot's news arrive after the shell is up; the Messages page may be open or not.
    void newsThatArriveLateAreCountedAndReadOnlyWhenSeen_data() {
        QTest::addColumn<bool>("messagesShown");
        QTest::addColumn<int>("unread");
        QTest::addColumn<qint64>("mark");
        // With the mark at 3, ids 5 and 8 are unread and id 2 is not, which gives 2; the mark
        // stays.
        QTest::newRow("another tab shown") << false << 2 << qint64(3);
        // The page is open on arrival, so nothing is left unread and the mark moves to the highest
        // id, 8.
        QTest::newRow("messages shown") << true << 0 << qint64(8);
    }
    void newsThatArriveLateAreCountedAndReadOnlyWhenSeen() {
        QFETCH(bool, messagesShown);
        QFETCH(int, unread);
        QFETCH(qint64, mark);
        // Waits for the write to finish, so the controller starts from a stored mark of 3.
        QCoro::waitFor(m_prefs->setInt(PrefKeys::lastRead.key(), 3));
        NewsController controller;
        controller.onInit();
        // The shell is made before the news answer: opening Messages then keeps the mark.
        controller.seedFromStatic();
        if (messagesShown) {
            controller.setShown(true);
            QTRY_COMPARE(lastRead(), std::optional<qint64>(3));
        }
        Static::news = {news(2), news(5), news(8)};
        controller.takeStartupNews();
        // Messages at or below the mark are still listed; the mark affects the unread count, not
        // the list.
        QCOMPARE(controller.messages().size(), 3);
        QTRY_COMPARE(controller.unread(), unread);
        QTRY_COMPARE(lastRead(), std::optional<qint64>(mark));

        // Shown later (or again): read.
        controller.setShown(false);
        // The call before this one hides the page, so this is a real change from hidden to shown
        // in both rows.
        controller.setShown(true);
        QTRY_COMPARE(controller.unread(), 0);
        QTRY_COMPARE(lastRead(), std::optional<qint64>(8));
    }

    void markingReadNeverLowersTheMark_data() {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<qint64>("mark");
        QTest::newRow("empty list") << QList<qint64>{} << qint64(12);
        // The highest id, 9, is below the stored 12, so writing it would make messages 10 to 12
        // unread again.
        QTest::newRow("older messages only") << QList<qint64>{4, 9} << qint64(12);
        QTest::newRow("newer message") << QList<qint64>{4, 15} << qint64(15);
    }
    void markingReadNeverLowersTheMark() {
        QFETCH(QList<qint64>, ids);
        QFETCH(qint64, mark);
        QCoro::waitFor(m_prefs->setInt(PrefKeys::lastRead.key(), 12));
        for (qint64 id : ids)
            Static::news << news(id);
        NewsController controller;
        // The news are in place before the start here, so no later takeStartupNews() call is
        // needed.
        controller.onInit();
        // The second pass checks that marking again with nothing new leaves the mark and the count
        // as they are.
        for (int i = 0; i < 2; ++i) {
            QCoro::waitFor(controller.markAllRead());
            QCOMPARE(lastRead(), std::optional<qint64>(mark));
            QCOMPARE(controller.unread(), 0);
        }
    }

    // A probe started just before the event loop is held up (the window building its
    // screens) reports the handshake, not the hold-up.
    void aBusyEventLoopIsNotCountedAsNetworkTime_data() {
        QTest::addColumn<QString>("host");
        QTest::newRow("address") << QStringLiteral("127.0.0.1");
        // A name has to be resolved before the connection starts, a step the plain address does
        // not need.
        QTest::newRow("name") << QStringLiteral("localhost");
    }
    void aBusyEventLoopIsNotCountedAsNetworkTime() {
        QFETCH(QString, host);
        QTcpServer server;
        // Port 0 lets the system pick a free port. The system completes handshakes for a listening
        // socket, so the held-up event loop need not accept first.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        ServerQualityService service;
        // Both runs use one service, so a first probe and a repeated one are held to the same
        // limit.
        for (int run = 0; run < 2; ++run) {
            QElapsedTimer wall;
            wall.start();
            // The task is kept and not awaited yet, so that the hold-up falls between the start of
            // the probe and its result.
            QCoro::Task<std::optional<int>> probe = service.probe(host, QString::number(server.serverPort()));
            // Blocks the thread itself, so no event is handled for 300 ms, just as during a long
            // build of the window.
            QThread::msleep(300);
            const std::optional<int> latency = QCoro::waitFor(std::move(probe));
            QVERIFY(wall.elapsed() >= 300);
            QVERIFY(latency.has_value());
            // The limit lies far below the hold-up: a latency that included it would come to about
            // 300 ms, while a loopback handshake takes very little.
            QVERIFY2(*latency < 60, qPrintable(QStringLiteral("%1 ms").arg(*latency)));
        }
    }
};

QTEST_GUILESS_MAIN(TestStartupData)
#include "tst_startup_data.moc"

// The best-server run: waves of six probes, progress, the pick and its reason.
#include "base/service_locator.h"
#include "client_fixture.h"
#include "controllers/best_server_run.h"
#include "quality/server_quality_service.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

Proxy proxy(qint64 id, const QString &address, const QString &port, qint64 percent = 50) {
    Proxy p;
    p.id = id;
    p.address = address;
    p.port = port;
    p.secret = QStringLiteral("dd00");
    p.percent = percent;
    return p;
}

} // namespace

class TestBestServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function and after each data row, so what one case left
    // in the locator is dropped before the next begins.
    void cleanup() { ServiceLocator::reset(); }

    // The rows sit on both sides of the limits: 300 ms still counts as fast and 301 does not, 0.8
    // still counts as steady and 0.79 does not. The columns are QVariant so that an invalid one
    // can stand for a missing measurement.
    void reason_data() {
        QTest::addColumn<QVariant>("latency");
        QTest::addColumn<QVariant>("stability");
        QTest::addColumn<QString>("key");
        QTest::newRow("300 ms, 0.8") << QVariant(300) << QVariant(0.8) << "best.reason.fastAndSteady";
        QTest::newRow("301 ms, 0.79") << QVariant(301) << QVariant(0.79) << "best.reason.community";
        QTest::newRow("300 ms, 0.79") << QVariant(300) << QVariant(0.79) << "best.reason.fast";
        QTest::newRow("900 ms, 1") << QVariant(900) << QVariant(1.0) << "best.reason.steady";
        QTest::newRow("fast, no history") << QVariant(20) << QVariant() << "best.reason.fast";
    }
    void reason() {
        QFETCH(QVariant, latency);
        QFETCH(QVariant, stability);
        QFETCH(QString, key);
        // An absent latency has to become nullopt. Plain toInt() on an invalid QVariant gives 0,
        // which would pass for the fastest possible server.
        const std::optional<int> l = latency.isValid() ? std::optional<int>(latency.toInt()) : std::nullopt;
        const std::optional<double> s =
            stability.isValid() ? std::optional<double>(stability.toDouble()) : std::nullopt;
        QCOMPARE(BestServerRun::reasonKeyFor(l, s), key);
    }

    // 13 proxies: waves of 6, 6 and 1, never more than six probes at once; done reads 6,
    // 12, 13.
    void wavesOfSix() {
        ClientFixture fixture;
        QList<Proxy> list;
        for (int i = 1; i <= 13; ++i)
            list << proxy(i, QStringLiteral("h%1.example").arg(i), "443");
        BestServerRun run;
        run.setListSource([&list] { return list; });
        int inFlight = 0;
        int most = 0;
        QList<int> doneSeen;
        // The timer must be started before it is awaited, since awaiting an inactive one returns
        // at once. The suspension keeps the probes of a wave overlapping; a prober that returned
        // directly would finish before the next one began, and most would stay at 1.
        run.setProber([&](QString, QString) -> QCoro::Task<std::optional<int>> {
            ++inFlight;
            most = std::max(most, inFlight);
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(0);
            co_await tick;
            --inFlight;
            co_return 100;
        });
        // Only signals sent while the run is on are counted, so the one that reports its end adds
        // no second 13. The leading 0 is the signal sent before the first wave has finished.
        connect(&run, &BestServerRun::stateChanged, this, [&] {
            if (run.running())
                doneSeen << run.done();
        });
        const auto out = runTask(run.runTask());
        QVERIFY(out.ok());
        QCOMPARE(doneSeen, (QList<int>{0, 6, 12, 13}));
        // Equality checks both sides: no seventh probe joins a wave, and the six of a full wave do
        // run together.
        QCOMPARE(most, 6);
        QVERIFY(!run.running());
        QVERIFY(run.hasBest());
    }

    // run() is not awaited and no event loop turns before the checks, so an empty list has to be
    // turned down synchronously, without a single stateChanged.
    void emptyListDoesNothing() {
        ClientFixture fixture;
        BestServerRun run;
        run.setListSource([] { return QList<Proxy>(); });
        QSignalSpy changed(&run, &BestServerRun::stateChanged);
        run.run();
        QVERIFY(!run.running());
        QCOMPARE(changed.size(), 0);
    }

    // Real probes of loopback hosts. A proxy that fails now but answered before stays a
    // candidate with its typical latency; nobody reachable at all gives no pick.
    void pick_data() {
        QTest::addColumn<bool>("listening");   // proxy 1 answers now
        QTest::addColumn<bool>("pastSuccess"); // proxy 2 answered before (120 ms)
        QTest::addColumn<qint64>("bestId");    // 0: no pick
        QTest::addColumn<int>("latency");
        // A latency of -1 means that the value is measured live and cannot be foretold, so only
        // its presence is checked.
        QTest::newRow("reachable one picked") << true << false << qint64(1) << -1;
        QTest::newRow("failing now, good before") << false << true << qint64(2) << 120;
        QTest::newRow("nobody reachable") << false << false << qint64(0) << 0;
    }
    void pick() {
        QFETCH(bool, listening);
        QFETCH(bool, pastSuccess);
        QFETCH(qint64, bestId);
        QFETCH(int, latency);
        ClientFixture fixture;
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        const QString open = QString::number(listener.serverPort());
        const QString refused = QString::number(TestHttpServer::refusedPort());
        // The port number was read while the listener was open, because serverPort() gives 0 once
        // it is closed.
        if (!listening)
            listener.close();
        // Proxy 2 has the higher rating, so it wins whenever it has a latency at all.
        const QList<Proxy> list{proxy(1, "127.0.0.1", open, 10), proxy(2, "127.0.0.1", refused, 40),
                                proxy(3, "127.0.0.1", refused, 5)};
        // History is kept by address and port, so proxy 3, which shares the refused port, gets the
        // same 120 ms as proxy 2. Their percents, 40 against 5, decide between them.
        if (pastSuccess) {
            QVERIFY(runTask(ServerQualityService::instance()->record("127.0.0.1", refused, 120)).ok());
            QVERIFY(runTask(ServerQualityService::instance()->record("127.0.0.1", refused, 120)).ok());
        }
        BestServerRun run;
        run.setListSource([&list] { return list; });
        QVERIFY(runTask(run.runTask()).ok());
        QVERIFY(!run.running());
        // Failed probes count as done too: all three are reported even when nobody answers.
        QCOMPARE(run.done(), 3);
        if (bestId == 0) {
            QVERIFY(!run.hasBest());
            QVERIFY(run.reasonKey().isEmpty());
            QVERIFY(run.bestLink().isEmpty());
            return;
        }
        QVERIFY(run.hasBest());
        QCOMPARE(run.best()->server.id, bestId);
        QCOMPARE(run.bestLink(), run.best()->server.tgLink());
        if (latency >= 0)
            QCOMPARE(run.bestLatency().toInt(), latency);
        QVERIFY(run.bestLatency().isValid());
        // Every probe was recorded.
        QCOMPARE(ServerQualityService::instance()->historyFor("127.0.0.1", open).size(), 1);
    }

    // A run whose card goes away ends quietly after its wave.
    void cardGoneDuringRun() {
        ClientFixture fixture;
        QList<Proxy> list;
        for (int i = 1; i <= 8; ++i)
            list << proxy(i, QStringLiteral("h%1.example").arg(i), "443");
        auto *run = new BestServerRun;
        run->setListSource([list] { return list; });
        int started = 0;
        int finished = 0;
        run->setProber([&](QString, QString) -> QCoro::Task<std::optional<int>> {
            ++started;
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(0);
            co_await tick;
            ++finished;
            co_return 10;
        });
        run->run();
        // The first wave starts inside run() itself, before any event loop turn. Six of the eight
        // probes are now suspended on their timers, and the other two would form a second wave.
        QCOMPARE(started, 6);
        delete run;
        QTRY_COMPARE(finished, 6);
        // One more turn of the event loop gives a second wave the chance to show itself; it would
        // raise started to 8.
        QTest::qWait(0);
        QCOMPARE(started, 6);
    }
};

QTEST_GUILESS_MAIN(TestBestServer)
#include "tst_best_server.moc"

/*
 * Exercises ServerQualityService, which keeps a short probe history per server in the preference
 * store and derives stability, typical latency and a ranking score from it. A history is text of
 * the form minute:latency, joined by commas, with -1 for a failed probe. Most tests write such
 * text with store(), call the service and compare the figures or the text it wrote back. Time
 * comes from m_now through an injected clock, so stored minutes are predictable. The probe tests
 * open real connections to the local machine.
 */
#include "base/service_locator.h"
#include "platform/pref_store.h"
#include "process_fixture.h"
#include "quality/server_quality_service.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// 2025-01-01T00:00Z in minutes since the epoch.
constexpr qint64 jan1 = 28928160;

// The store counts in whole minutes, so this turns a minute number into a UTC time. The optional
// seconds let a test place the clock inside a minute.
QDateTime atMinute(qint64 minutes, int extraSecs = 0) {
    return QDateTime::fromMSecsSinceEpoch(minutes * 60000 + extraSecs * 1000LL, Qt::UTC);
}

// Sets just the fields that scoring and ranking tests need; the secret is the same for all of
// them.
Proxy proxy(qint64 id, const QString &address, const QString &port, int percent) {
    Proxy p;
    p.id = id;
    p.address = address;
    p.port = port;
    p.percent = percent;
    p.secret = QStringLiteral("ee00112233445566778899aabbccddeeff");
    return p;
}

} // namespace

class TestQualityService : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessFixture> m_fixture;
    // Borrowed from m_fixture in init() and cleared in cleanup() before the fixture is destroyed.
    PrefStore *m_prefs = nullptr;
    std::unique_ptr<ServerQualityService> m_service;
    // What the service takes as the current time. Tests move time by assigning to it.
    QDateTime m_now;

    PrefStore &prefs() { return *m_prefs; }
    // Gives the raw stored text. A missing key reads as an empty string, so tests that must tell
    // the two apart ask contains() instead.
    QString stored(const QString &host, const QString &port) {
        return prefs().getString(ServerQualityService::prefKeyFor(host, port)).value_or(QString());
    }
    // Writes history text past the service, under the key the service would use, and returns once
    // the write has completed.
    void store(const QString &host, const QString &port, const QString &text) {
        QCoro::waitFor(prefs().setString(ServerQualityService::prefKeyFor(host, port), text));
    }

private Q_SLOTS:
    // Runs before every data row, so no history carries over from one row to the next. The service
    // is created after the fixture and destroyed before it.
    void init() {
        m_fixture = std::make_unique<ProcessFixture>();
        m_prefs = m_fixture->prefs();
        m_service = std::make_unique<ServerQualityService>();
        m_now = atMinute(jan1);
        // The clock reads m_now at the moment of each call, so a later assignment takes effect
        // without setting the clock again.
        m_service->setClock([this] { return m_now; });
    }
    void cleanup() {
        m_service.reset();
        m_prefs = nullptr;
        m_fixture.reset();
    }

    void keyIsHostColonPortUnchanged_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("key");
        QTest::newRow("ipv4") << "203.0.113.7"
                              << "443"
                              << "quality.203.0.113.7:443";
        // Host and port are joined without brackets, so in an IPv6 key the last colon is the one
        // before the port.
        QTest::newRow("ipv6 keeps its colons") << "2001:db8::1"
                                               << "8443"
                                               << "quality.2001:db8::1:8443";
        // The capital letters, the trailing space and a port that is no number all stay in the
        // key. Two spellings of a host therefore have separate histories.
        QTest::newRow("no folding or trimming") << "Example.COM "
                                                << "abc"
                                                << "quality.Example.COM :abc";
    }
    void keyIsHostColonPortUnchanged() {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, key);
        QCOMPARE(ServerQualityService::prefKeyFor(host, port), key);
    }

    void readsStoredHistory_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("minutes");
        QTest::addColumn<QList<int>>("latencies"); // -1: failed sample
        QTest::newRow("three probes") << "28928160:87,28928165:-1,28928170:92"
                                      << QList<qint64>{jan1, jan1 + 5, jan1 + 10} << QList<int>{87, -1, 92};
        // A piece is dropped as a whole: "12:x" has a readable minute but no latency, and leaves
        // no sample.
        QTest::newRow("unreadable pieces skipped")
            << "abc,12:x,28928160:87" << QList<qint64>{jan1} << QList<int>{87};
        // Any negative latency means a failed probe, so -7 reads back like -1. Zero is a success
        // that took 0 ms.
        QTest::newRow("other negatives fail, zero succeeds")
            << "1:-7,2:0,3:-1" << QList<qint64>{1, 2, 3} << QList<int>{-1, 0, -1};
        // "1:2:3" has one colon too many, and the double and trailing commas make empty pieces.
        // Just 4:5 remains.
        QTest::newRow("not exactly one colon") << "1:2:3,,4:5," << QList<qint64>{4} << QList<int>{5};
        // In milliseconds this minute would be about 6e22, while a signed 64-bit integer ends near
        // 9.2e18. The piece is skipped and the one after it is still read.
        QTest::newRow("time beyond any date")
            << "999999999999999999:5,6:7" << QList<qint64>{6} << QList<int>{7};
        QTest::newRow("empty") << "" << QList<qint64>{} << QList<int>{};
    }
    void readsStoredHistory() {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, minutes);
        QFETCH(QList<int>, latencies);
        store("h", "1", text);
        const auto samples = m_service->historyFor("h", "1");
        QCOMPARE(samples.size(), minutes.size());
        for (int i = 0; i < samples.size(); ++i) {
            QCOMPARE(samples[i].at, atMinute(minutes[i]));
            // A failed sample has no latency value, which value_or maps to the -1 used in the
            // rows.
            QCOMPARE(samples[i].latencyMs.value_or(-1), latencies[i]);
        }
    }

    void figuresFromHistory_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("stability"); // -1: none
        QTest::addColumn<int>("typical");      // -1: none
        // No samples means no stability at all, which differs from the 0.0 of a history made of
        // failures.
        QTest::newRow("empty") << "" << -1.0 << -1;
        QTest::newRow("single sample") << "1:87" << 1.0 << 87;
        // The typical latency is a median taken from the sorted list at index count / 2. Sorted,
        // these are 80, 90, 120, 400, and index 2 gives 120, not the average 105.
        QTest::newRow("even count takes the upper middle") << "1:400,2:80,3:120,4:90" << 1.0 << 120;
        QTest::newRow("odd count") << "1:30,2:10,3:20" << 1.0 << 20;
        QTest::newRow("only failures") << "1:-1,2:-1" << 0.0 << -1;
        // Two of four probes succeeded, so stability is 0.5. The latency list holds just 50 and
        // 70, and index 1 gives 70.
        QTest::newRow("failures ignored for latency") << "1:-1,2:50,3:-1,4:70" << 0.5 << 70;
        // Builds "1:100,…,18:100,19:-1,…,24:-1": 18 successes and then 6 failures, so 18 / 24 =
        // 0.75.
        QString eighteenOf24;
        for (int i = 0; i < 24; ++i)
            eighteenOf24 += QString("%1%2:%3").arg(i ? "," : "").arg(i + 1).arg(i < 18 ? 100 : -1);
        QTest::newRow("18 of 24") << eighteenOf24 << 0.75 << 100;
    }
    void figuresFromHistory() {
        QFETCH(QString, text);
        QFETCH(double, stability);
        QFETCH(int, typical);
        store("h", "1", text);
        // A real stability lies between 0 and 1, so -1 can stand for none without clashing.
        QCOMPARE(m_service->stabilityFor("h", "1").value_or(-1.0), stability);
        QCOMPARE(m_service->typicalLatency("h", "1").value_or(-1), typical);
    }

    void recordWritesAndTrims() {
        // First probe: a one-entry value at minute precision.
        m_now = atMinute(jan1, 42);
        QCoro::waitFor(m_service->record("h", "443", 87));
        // The 42 seconds are cut off and not rounded; rounding would have given 28928161.
        QCOMPARE(stored("h", "443"), QString("28928160:87"));

        // 25 probes within 14 days keep the newest 24.
        for (int i = 1; i < 25; ++i) {
            m_now = atMinute(jan1 + i);
            // Every fifth probe fails and the others store their own minute number as latency, so
            // a sample's value shows which probe it came from. These 24 and the first one make 25.
            QCoro::waitFor(m_service->record("h", "443", i % 5 == 0 ? std::nullopt : std::optional<int>(i)));
        }
        const auto samples = m_service->historyFor("h", "443");
        QCOMPARE(samples.size(), 24);
        // The sample from jan1 itself was the oldest and is the one that fell out.
        QCOMPARE(samples.first().at, atMinute(jan1 + 1));
        QCOMPARE(samples.last().at, atMinute(jan1 + 24));
        // The list now starts at minute 1, so index 4 is minute 5.
        QVERIFY(!samples[4].latencyMs.has_value()); // minute 5 failed
        QVERIFY(stored("h", "443").endsWith(",28928184:24"));
        QVERIFY(stored("h", "443").contains(",28928165:-1,"));
    }

    void oldSamplesDroppedOnlyAtTheNextWrite() {
        // A day in minutes, the unit of the stored times.
        const qint64 day = 24 * 60;
        // Exactly 14 days old, just younger than that, and fresh.
        store("h", "1",
              QString("%1:10,%2:20,%3:30").arg(jan1 - 14 * day).arg(jan1 - 14 * day + 1).arg(jan1 - 5));
        m_now = atMinute(jan1);
        // Reading applies no age limit.
        QCOMPARE(m_service->historyFor("h", "1").size(), 3);
        // The median of 10, 20 and 30 is 20, which shows that the sample due to be dropped still
        // counts until a write happens.
        QCOMPARE(m_service->typicalLatency("h", "1"), std::optional<int>(20));

        // The window is strict at its far end: a sample exactly 14 days old goes, one a minute
        // younger stays.
        QCoro::waitFor(m_service->record("h", "1", std::nullopt));
        QCOMPARE(stored("h", "1"),
                 QString("%1:20,%2:30,%3:-1").arg(jan1 - 14 * day + 1).arg(jan1 - 5).arg(jan1));
        // Other keys are untouched.
        store("other", "1", QString("%1:10").arg(jan1 - 30 * day));
        // The expired history under "other" was stored after this service had made its first
        // record, and it survives this second one. Stored before the first record it would be
        // removed, as historiesOutsideTheWindowArePruned shows.
        QCoro::waitFor(m_service->record("h", "1", 5));
        QCOMPARE(m_service->historyFor("other", "1").size(), 1);
    }

    void unreadablePiecesVanishOnRewrite() {
        store("h", "1", "abc,12:x,28928150:87");
        // The value is written anew from the samples that could be read plus the new one, so
        // pieces that were skipped on reading do not come back.
        QCoro::waitFor(m_service->record("h", "1", 90));
        QCOMPARE(stored("h", "1"), QString("28928150:87,28928160:90"));
    }

    void recordsCompletingTogetherBothLand() {
        // Both records are started before either is awaited. The second has to build on the first
        // one's result; if it started from the text on disk, the first sample would be lost.
        auto a = m_service->record("h", "1", 10);
        auto b = m_service->record("h", "1", 20);
        // Visible before the write reaches the disk.
        QCOMPARE(m_service->historyFor("h", "1").size(), 2);
        QCoro::waitFor(a);
        QCoro::waitFor(b);
        // Both fall in the same minute and are still kept as two samples, in the order they were
        // started.
        QCOMPARE(stored("h", "1"), QString("28928160:10,28928160:20"));
    }

    // The catalogue decides what addresses hold; a 5 MB host must not become a 5 MB key
    // of the preference file.
    void overlongAddressesAreNotRecorded_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("kept");
        // 253 characters is the longest host that is recorded, and the next row is one longer.
        QTest::newRow("longest DNS name") << QString(253, QLatin1Char('a')) << "443" << true;
        QTest::newRow("one past") << QString(254, QLatin1Char('a')) << "443" << false;
        QTest::newRow("megabytes") << QString(5 << 20, QLatin1Char('a')) << "443" << false;
        // Six characters are one more than the longest valid port number needs. The limit is on
        // length and not on value: probeFailuresGiveNone expects "70000" to be recorded.
        QTest::newRow("long port") << "203.0.113.7"
                                   << "443443" << false;
        QTest::newRow("empty host") << ""
                                    << "443" << false;
    }
    void overlongAddressesAreNotRecorded() {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, kept);
        QCoro::waitFor(m_service->record(host, port, 120));
        QCOMPARE(prefs().contains(ServerQualityService::prefKeyFor(host, port)), kept);
        // Counting the keys also rules out that the sample was stored under some shortened name.
        QCOMPARE(prefs().keys().size(), kept ? 1 : 0);
        // The file need not exist when nothing was written. Otherwise its size shows that no
        // overlong key got into it.
        QFile file(prefs().path());
        QVERIFY(!file.exists() || file.size() < 4096);
    }

    // Histories of servers the catalogue no longer lists would otherwise stay for ever.
    void historiesOutsideTheWindowArePruned() {
        const qint64 day = 24 * 60;
        store("gone", "443", QStringLiteral("%1:80").arg(jan1 - 15 * day));
        // One sample inside the 14 days keeps the whole history, even when that sample is a
        // failure.
        store("recent", "443", QStringLiteral("%1:80,%2:-1").arg(jan1 - 20 * day).arg(jan1 - 13 * day));
        // A history without a single readable sample is treated like an expired one.
        store("unreadable", "443", QStringLiteral("x"));
        // Pruning must leave preferences that are not histories alone.
        QCoro::waitFor(prefs().setString(QStringLiteral("theme"), QStringLiteral("Dark")));

        // The first round prunes. The second confirms that nothing removed comes back and that
        // "fresh" gains a sample: one entry has no comma, two entries have one, which equals the
        // round number.
        for (int round = 0; round < 2; ++round) {
            QCoro::waitFor(m_service->record("fresh", "443", 90));
            QVERIFY(!prefs().contains(ServerQualityService::prefKeyFor("gone", "443")));
            QVERIFY(!prefs().contains(ServerQualityService::prefKeyFor("unreadable", "443")));
            QVERIFY(prefs().contains(ServerQualityService::prefKeyFor("recent", "443")));
            QCOMPARE(stored("fresh", "443").count(QLatin1Char(',')), round);
            QCOMPARE(prefs().getString(QStringLiteral("theme")).value_or(QString()), QStringLiteral("Dark"));
        }
        QVERIFY(prefs().flush());
        // A second store reads the flushed file, so the removal is shown to have reached the disk
        // and not just the memory of the first store.
        PrefStore reread(prefs().path());
        QVERIFY(!reread.contains(ServerQualityService::prefKeyFor("gone", "443")));
        QVERIFY(reread.contains(ServerQualityService::prefKeyFor("recent", "443")));
    }

    void withoutStoreEverythingIsEmpty() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // From here the service has no place to write. Recording has to complete quietly, and the
        // readers report none.
        m_fixture->detachStore();
        QCoro::waitFor(m_service->record("h", "1", 10));
        const auto latency =
            QCoro::waitFor(m_service->probeAndRecord("127.0.0.1", QString::number(server.serverPort())));
        QVERIFY(latency.has_value()); // probes still measure
        QVERIFY(m_service->historyFor("h", "1").isEmpty());
        QVERIFY(!m_service->stabilityFor("h", "1"));
        QVERIFY(!m_service->typicalLatency("h", "1"));
        m_fixture->attachStore();
        // Nothing recorded in the meantime may turn up once the store is attached again.
        QVERIFY(m_prefs->keys().isEmpty());
    }

    void probePortMapping_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<qint64>("number");
        QTest::newRow("decimal") << "8443" << qint64(8443);
        // Text that is no decimal number falls back to 443, the empty text included.
        QTest::newRow("not a number") << "abc" << qint64(443);
        QTest::newRow("empty") << "" << qint64(443);
        // Read as hexadecimal this would be 80; the port is read as decimal only, so it counts as
        // no number.
        QTest::newRow("hex is not decimal") << "0x50" << qint64(443);
        // A number out of range is neither clamped nor replaced by 443, so the probe fails instead
        // of reaching a different port. The 64-bit result leaves room for it.
        QTest::newRow("out of range stays") << "70000" << qint64(70000);
    }
    void probePortMapping() {
        QFETCH(QString, port);
        QFETCH(qint64, number);
        QCOMPARE(ServerQualityService::probePort(port), number);
    }

    void probeReachableListener() {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which serverPort() then reports.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const QString port = QString::number(server.serverPort());
        // The spy has to exist before the probe starts, or the signal would be missed.
        QSignalSpy changed(m_service.get(), &ServerQualityService::historyChanged);

        const auto latency = QCoro::waitFor(m_service->probeAndRecord("127.0.0.1", port));
        QVERIFY(latency.has_value());
        QVERIFY(*latency >= 0);
        const auto samples = m_service->historyFor("127.0.0.1", port);
        QCOMPARE(samples.size(), 1);
        QCOMPARE(samples[0].latencyMs, latency);
        QCOMPARE(changed.size(), 1);
        // The signal names the server as host:port, without the "quality." prefix of the stored
        // key.
        QCOMPARE(changed[0][0].toString(), "127.0.0.1:" + port);

        // The connection was made and closed without a byte sent.
        QVERIFY(server.hasPendingConnections() || server.waitForNewConnection(5000));
        QTcpSocket *peer = server.nextPendingConnection();
        QVERIFY(peer);
        // The probe may have closed the connection already, and waitForDisconnected() returns
        // false for a socket that is no longer connected. So it waits only when there is something
        // to wait for.
        if (peer->state() == QAbstractSocket::ConnectedState)
            QVERIFY(peer->waitForDisconnected(5000));
        QCOMPARE(peer->readAll(), QByteArray());
    }

    void probeFailuresGiveNone_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("refused") << "refused";
        QTest::newRow("port out of range") << "70000";
        QTest::newRow("port zero") << "0";
    }
    void probeFailuresGiveNone() {
        QFETCH(QString, port);
        // The row's text is a marker and is replaced by a real port number. The inner server is
        // destroyed at the end of this block, so nothing listens there when the probe runs.
        if (port == "refused") {
            QTcpServer server; // take a free port, then release it
            QVERIFY(server.listen(QHostAddress::LocalHost, 0));
            port = QString::number(server.serverPort());
        }
        // A failed probe returns no latency but is still recorded, as -1.
        QCOMPARE(QCoro::waitFor(m_service->probeAndRecord("127.0.0.1", port)), std::nullopt);
        // Stored under the port text as given.
        QCOMPARE(stored("127.0.0.1", port), QString("28928160:-1"));
    }

    void probeGivesUpAtTheBound() {
        // A listener that never accepts, with its queue full: further handshakes stall.
        QTcpServer server;
        // The backlog size has to be set before listen(), where it is handed to the system.
        server.setListenBacklogSize(1);
        server.setMaxPendingConnections(0);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        server.pauseAccepting();
        // The sockets must outlive the probe, because destroying one could free its place in the
        // queue.
        std::vector<std::unique_ptr<QTcpSocket>> fillers;
        for (int i = 0; i < 4; ++i) {
            fillers.push_back(std::make_unique<QTcpSocket>());
            fillers.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
        }
        // Runs the event loop for a moment so that the fillers' connection attempts are under way
        // before the probe starts.
        QTest::qWait(50);
        m_service->setProbeTimeout(300ms);
        QCOMPARE(QCoro::waitFor(m_service->probe("127.0.0.1", QString::number(server.serverPort()))),
                 std::nullopt);
    }

    // A score is half latency, a quarter rating and a quarter stability. The latency part is 1 -
    // ms / 1500, not below 0, and the rating is percent / 100. The first row gives 0.5 * 0.8 +
    // 0.25 * 0.8 + 0.25 * 0.75 = 0.7875.
    void scores_data() {
        QTest::addColumn<QString>("history");
        QTest::addColumn<int>("live"); // -1: none
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("score");
        QTest::addColumn<int>("latency");      // -1: none
        QTest::addColumn<double>("stability"); // -1: none
        QTest::addColumn<int>("stabilityPercent");
        QString eighteenOf24;
        for (int i = 0; i < 24; ++i)
            eighteenOf24 += QString("%1%2:%3").arg(i ? "," : "").arg(i + 1).arg(i < 18 ? 100 : -1);
        QTest::newRow("live 300, rating 80, steady 0.75")
            << eighteenOf24 << 300 << 80 << 0.7875 << 300 << 0.75 << 75;
        // With neither a live nor a stored latency the latency part counts as one half, and the
        // rating takes the place of the missing stability: 0.25 + 0.15 + 0.15 = 0.55.
        QTest::newRow("never probed counts the rating twice") << "" << -1 << 60 << 0.55 << -1 << -1.0 << 0;
        // A server known only by failures scores 0 outright, however good its rating of 90 is.
        QTest::newRow("only failures and a failed probe") << "1:-1,2:-1" << -1 << 90 << 0.0 << -1 << 0.0 << 0;
        // A live answer lifts that rule: latency and rating count again, while stability still
        // adds nothing, which makes 0.6.
        QTest::newRow("only failures but a live answer")
            << "1:-1,2:-1" << 300 << 80 << 0.5 * 0.8 + 0.25 * 0.8 << 300 << 0.0 << 0;
        // Without a live figure the median of the successes, 150 ms, is used: 0.45 + 0.1 + 0.125 =
        // 0.675.
        QTest::newRow("failed probe falls back to the typical latency")
            << "1:150,2:-1" << -1 << 40 << 0.5 * 0.9 + 0.25 * 0.4 + 0.25 * 0.5 << 150 << 0.5 << 50;
        QTest::newRow("0 ms is the best latency") << "" << 0 << 0 << 0.5 << 0 << -1.0 << 0;
        QTest::newRow("750 ms is half") << "" << 750 << 0 << 0.25 << 750 << -1.0 << 0;
        // The latency part stops at 0 and does not go negative for 4000 ms. The 0.5 is the rating
        // of 100 counted twice, as there is no history.
        QTest::newRow("1500 ms and slower count nothing") << "" << 4000 << 100 << 0.5 << 4000 << -1.0 << 0;
        QTest::newRow("rating above 100 counts as 100") << "" << -1 << 150 << 0.75 << -1 << -1.0 << 0;
        QTest::newRow("negative rating counts as 0") << "" << -1 << -20 << 0.25 << -1 << -1.0 << 0;
        // One success in eight is 12.5 percent, shown as 13. The score uses the unrounded 0.125.
        QTest::newRow("percent rounds half away from zero")
            << "1:10,2:-1,3:-1,4:-1,5:-1,6:-1,7:-1,8:-1" << 10 << 0 << 0.5 * (1 - 10 / 1500.0) + 0.25 * 0.125
            << 10 << 0.125 << 13;
    }
    void scores() {
        QFETCH(QString, history);
        QFETCH(int, live);
        QFETCH(int, percent);
        QFETCH(double, score);
        QFETCH(int, latency);
        QFETCH(double, stability);
        QFETCH(int, stabilityPercent);
        store("203.0.113.7", "443", history);
        const Proxy p = proxy(1, "203.0.113.7", "443", percent);
        // -1 becomes an empty optional, which is how a probe without an answer is passed on.
        const ScoredServer s = m_service->scoreOne(p, live < 0 ? std::nullopt : std::optional<int>(live));
        // The tolerance is absolute, so it also works for rows that expect 0. On failure the score
        // is printed with 17 digits, enough to identify a double exactly.
        QVERIFY2(qAbs(s.score - score) < 1e-12, qPrintable(QString::number(s.score, 'g', 17)));
        QCOMPARE(s.latencyMs.value_or(-1), latency);
        QCOMPARE(s.stability.value_or(-1.0), stability);
        QCOMPARE(s.stabilityPercent(), stabilityPercent);
        QCOMPARE(s.server, p);
    }

    void rankOrdersByScore() {
        store("a", "1", "1:100,2:100");
        // Only failures, so the rating of 100 cannot lift b from the last place.
        store("b", "1", "1:-1,2:-1");
        store("c", "1", "1:900");
        const QList<Proxy> servers{proxy(1, "a", "1", 50), proxy(2, "b", "1", 100), proxy(3, "c", "1", 70),
                                   proxy(4, "d", "1", 10)};
        const QList<Proxy> copy = servers;
        // a answers fast now; b and c fail now; d was not probed (no entry).
        const QHash<QString, std::optional<int>> live{
            {"a:1", 60}, {"b:1", std::nullopt}, {"c:1", std::nullopt}};
        // The live results are keyed by plain host:port. An empty entry means the probe failed,
        // which sends c back to its stored 900 ms.
        const QList<ScoredServer> ranked = m_service->rank(servers, live);
        QList<qint64> ids;
        for (const ScoredServer &s : ranked)
            ids << s.server.id;
        // a: .5*.96+.125+.25 = .855; c: .5*.4+.175+.25 = .625; d: .25+.025+.025 = .3; b: 0
        QCOMPARE(ids, (QList<qint64>{1, 3, 4, 2}));
        QCOMPARE(ranked[0].latencyMs, std::optional<int>(60));
        QCOMPARE(ranked[1].latencyMs, std::optional<int>(900)); // from the history
        QCOMPARE(ranked[3].score, 0.0);
        // rank() returns a new list; the one passed in keeps its order and contents.
        QCOMPARE(servers, copy);
    }

    void variantFacingCallsMirrorTheFigures() {
        store("h", "1", "28928160:87,28928165:-1");
        const QVariantList history = m_service->historyList("h", "1");
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0].value<QualitySample>().latencyValue(), QVariant(87));
        QVERIFY(!history[1].value<QualitySample>().ok());
        QCOMPARE(m_service->stabilityValue("h", "1"), QVariant(0.5));
        QCOMPARE(m_service->typicalLatencyValue("h", "1"), QVariant(87));
        // Where the typed calls return an empty optional, these return an invalid QVariant.
        QVERIFY(!m_service->stabilityValue("none", "1").isValid());
        QVERIFY(!m_service->typicalLatencyValue("none", "1").isValid());

        // A probe started without awaiting reports its end by signal, after recording.
        QSignalSpy finished(m_service.get(), &ServerQualityService::probeFinished);
        // Port 0 cannot be connected to, so the failure comes without a listener.
        m_service->startProbe("127.0.0.1", "0");
        // The signal may already have arrived before the wait begins. In that case wait() times
        // out and returns false, so the count is checked as well.
        QVERIFY(finished.wait(5000) || finished.size() == 1);
        QCOMPARE(finished[0][0].toString(), QString("127.0.0.1:0"));
        QVERIFY(!finished[0][1].isValid());
        QCOMPARE(stored("127.0.0.1", "0"), QString("28928160:-1"));
    }

    void instanceRegistersOnce() {
        // Clears the locator so that instance() has to create and register the service. The reset
        // at the end keeps it from being found by later tests.
        ServiceLocator::reset();
        ServerQualityService *a = ServerQualityService::instance();
        QCOMPARE(ServerQualityService::instance(), a);
        QCOMPARE(ServerQualityService::to(), a);
        ServiceLocator::reset();
    }
};

QTEST_GUILESS_MAIN(TestQualityService)
#include "tst_quality_service.moc"

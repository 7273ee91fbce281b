// The behaviour behind the proxy and V2Ray cards: display rules, the ping chip and the
// stability strip, votes and action logs.
#include "base/service_locator.h"
#include "client_fixture.h"
#include "controllers/card_state.h"
#include "quality/server_quality_service.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using Accent = CardState::Accent;
using Chip = CardState::Chip;
using PingState = CardState::PingState;

// A probe whose answer the test gives when it chooses.
class Gate : public QObject {
    Q_OBJECT
public:
    // Suspends until the next opened signal and turns a negative latency into no value, the form
    // of a failed probe: open(40) yields 40, open(-1) yields nullopt. The signal is not
    // remembered, so open() has an effect only on a wait that has already begun.
    QCoro::Task<std::optional<int>> wait() {
        const int value = co_await qCoro(this, &Gate::opened);
        co_return value < 0 ? std::nullopt : std::optional<int>(value);
    }
    void open(int latency) { Q_EMIT opened(latency); }
Q_SIGNALS:
    void opened(int latency);
};

// Most tests swap a collaborator of CardState, either the prober or the HTTP server, and check the
// state or the request that results. The tests that probe, vote or log also build a ClientFixture;
// truncation and accent need only the card itself.
class TestCardState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and after every data row, so the services are
    // reset between rows too.
    void cleanup() { ServiceLocator::reset(); }

    void truncation_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("shown");
        const QString a22 = QString(22, QChar('a'));
        const QString s18 = QString(18, QChar('e'));
        // The limit counts the ellipsis: 22 characters stay whole, while 23 become 21 characters
        // plus the ellipsis, again 22 in all. The secret follows the same rule at 18, with 17
        // characters kept. The casts are needed because the column is declared as int.
        QTest::newRow("address of 22 whole") << a22 << int(CardState::addressLimit) << a22;
        QTest::newRow("address of 23 cut")
            << a22 + "b" << int(CardState::addressLimit) << QString(21, QChar('a')) + QChar(0x2026);
        QTest::newRow("secret of 18 whole") << s18 << int(CardState::secretLimit) << s18;
        QTest::newRow("secret of 19 cut")
            << s18 + "f" << int(CardState::secretLimit) << QString(17, QChar('e')) + QChar(0x2026);
        QTest::newRow("empty") << QString() << int(CardState::addressLimit) << QString();
    }
    void truncation() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, shown);
        CardState state;
        // The limit also picks the field under test, which works only as long as the two limits
        // differ.
        if (limit == CardState::addressLimit) {
            state.setHost(text);
            QCOMPARE(state.displayAddress(), shown);
        } else {
            state.setSecret(text);
            QCOMPARE(state.displaySecret(), shown);
        }
    }

    void accent_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<Accent>("accent");
        // The rows sit on both sides of each threshold: 70 is the lowest Lime and 35 the lowest
        // Peach. Values outside 0 to 100 take the colour of the nearer end, so 150 is Lime and -5
        // is Red.
        QTest::newRow("70") << 70 << Accent::Lime;
        QTest::newRow("69") << 69 << Accent::Peach;
        QTest::newRow("35") << 35 << Accent::Peach;
        QTest::newRow("34") << 34 << Accent::Red;
        QTest::newRow("150") << 150 << Accent::Lime;
        QTest::newRow("-5") << -5 << Accent::Red;
    }
    void accent() {
        QFETCH(int, percent);
        QFETCH(Accent, accent);
        CardState state;
        state.setPercent(percent);
        QCOMPARE(state.accent(), accent);
    }

    // Which chip a V2Ray card shows, whether it may show a QR code, and that a profile that
    // cannot be probed over TCP is never probed and records nothing.
    void chipsAndProbing_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("udp");
        QTest::addColumn<Chip>("chip");
        QTest::addColumn<bool>("qr");
        QTest::newRow("tcp with host") << "vless://u@h.example:443"
                                       << "h.example" << false << Chip::Ping << true;
        // This row has a host as well, so it shows that the UDP flag takes precedence over the
        // Ping chip.
        QTest::newRow("udp") << "hysteria2://p@h.example:443"
                             << "h.example" << true << Chip::Udp << true;
        QTest::newRow("no host") << "vless://"
                                 << "" << false << Chip::None << true;
        // The link is 24 characters plus 2600 of padding, 2624 in all. Its length rules out only
        // the QR code; the chip stays Ping.
        QTest::newRow("too long for a QR code") << "vless://u@h.example:443#" + QString(2600, QChar('x'))
                                                << "h.example" << false << Chip::Ping << false;
    }
    void chipsAndProbing() {
        QFETCH(QString, link);
        QFETCH(QString, host);
        QFETCH(bool, udp);
        QFETCH(Chip, chip);
        QFETCH(bool, qr);
        ClientFixture fixture;
        CardState state;
        int probes = 0;
        // This probe never suspends, so it is complete as soon as it is called and the count can
        // be checked directly after start(), without running the event loop.
        state.setProber([&probes](QString, QString) -> QCoro::Task<std::optional<int>> {
            ++probes;
            co_return 50;
        });
        state.setKind("v2ray");
        state.setLink(link);
        state.setHost(host);
        state.setPort("443");
        state.setUdp(udp);
        QCOMPARE(state.chip(), chip);
        QCOMPARE(state.qrAllowed(), qr);
        state.start();
        QCOMPARE(probes, chip == Chip::Ping ? 1 : 0);
        // A card without the Ping chip must stay Idle and leave no sample under its host and port
        // in the shared quality service.
        if (chip != Chip::Ping) {
            QCOMPARE(state.pingState(), PingState::Idle);
            QVERIFY(!state.showStability());
            QVERIFY(ServerQualityService::instance()->historyFor(host, "443").isEmpty());
        }
    }

    // Real probes of a loopback listener: one sample shows no strip, the second does.
    void stabilityStripAfterSecondSample() {
        ClientFixture fixture;
        QTcpServer listener;
        // Port 0 lets the system choose a free port, which the card then receives as text.
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        CardState state;
        state.setKind("our");
        state.setHost("127.0.0.1");
        state.setPort(QString::number(listener.serverPort()));
        state.start();
        // No event loop has run since start(), so Running has to be set before start() returns.
        // The wait on the next line then lets the probe finish.
        QCOMPARE(state.pingState(), PingState::Running);
        QTRY_COMPARE(state.pingState(), PingState::Reachable);
        QVERIFY(state.pingText().endsWith(" ms"));
        QCOMPARE(state.history().size(), 1);
        QVERIFY(!state.showStability());

        // The second sample goes to the same host and port, so the history grows to two. Both
        // succeeded, which gives 100 percent.
        state.measure();
        QCOMPARE(state.pingState(), PingState::Running);
        QTRY_COMPARE(state.pingState(), PingState::Reachable);
        QCOMPARE(state.history().size(), 2);
        QVERIFY(state.showStability());
        QCOMPARE(state.stabilityPercent(), 100);

        // A refused port: unreachable, a failed sample, two of three probes succeeded.
        listener.close();
        state.measure();
        QTRY_COMPARE(state.pingState(), PingState::Unreachable);
        // A failed probe is kept in the history as -1 rather than left out, so it counts in the
        // percentage: 2 of 3 is 66.7, shown as 67.
        QCOMPARE(state.history().last().toInt(), -1);
        QCOMPARE(state.stabilityPercent(), 67);
    }

    // Overlapping measurements: the chip follows the newest, whatever ends first.
    void chipFollowsNewestMeasurement() {
        ClientFixture fixture;
        CardState state;
        Gate first, second;
        QList<Gate *> gates{&first, &second};
        int ended = 0;
        // Each call takes the next gate, so the first measurement waits on first and the second on
        // second. The list holds just two gates, and a third probe would find it empty. After the
        // wait the coroutine still reaches ended through the lambda's captures, so the stored
        // prober has to outlive both waits.
        state.setProber([&gates, &ended](QString, QString) -> QCoro::Task<std::optional<int>> {
            Gate *gate = gates.takeFirst();
            const auto latency = co_await gate->wait();
            ++ended;
            co_return latency;
        });
        state.setKind("my");
        state.setHost("h.example");
        state.setPort("443");
        state.start();
        // Starts a second probe while the first is still waiting; both gates now have a waiter, as
        // open() requires.
        state.measure();
        second.open(40);
        QTRY_COMPARE(state.pingState(), PingState::Reachable);
        QCOMPARE(state.pingText(), QString("40 ms"));
        // The older probe now ends as a failure. If its result were applied, the chip would change
        // from 40 ms to Unreachable.
        first.open(-1);
        // The counter rises just before the probe returns, so events are processed once more to
        // let a late update reach the card before the chip is checked again.
        QTRY_COMPARE(ended, 2);
        QCoreApplication::processEvents();
        QCOMPARE(state.pingState(), PingState::Reachable);
        QCOMPARE(state.pingText(), QString("40 ms"));
    }

    void votes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reply"); // 0 success, 1 duplicate_vote, 2 network failure
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("messageKey");
        // The kind is expected unchanged as the type field of the request, for all three kinds.
        // The last row changes only the transport, so its error message comes from the failed
        // connection.
        QTest::newRow("community, recorded") << "our" << 0 << "our"
                                             << "card.vote.thanks";
        QTest::newRow("mine, duplicate") << "my" << 1 << "my"
                                         << "card.vote.duplicate";
        QTest::newRow("v2ray, recorded") << "v2ray" << 0 << "v2ray"
                                         << "card.vote.thanks";
        QTest::newRow("network failure") << "our" << 2 << "our"
                                         << "card.vote.error";
    }
    void votes() {
        QFETCH(QString, kind);
        QFETCH(int, reply);
        QFETCH(QString, type);
        QFETCH(QString, messageKey);
        TestHttpServer server;
        // Only reply 1 needs its own body. Reply 2 never gets here, because its base URL points at
        // a refused port.
        server.setHandler([reply](const RecordedRequest &) {
            if (reply == 1)
                return CannedReply::json(
                    R"({"success":false,"error":{"code":"duplicate_vote","message":"Voted"}})", 409);
            return CannedReply::json(R"({"success":true,"data":null})");
        });
        const QString base = reply == 2
                                 ? QStringLiteral("http://127.0.0.1:%1/").arg(TestHttpServer::refusedPort())
                                 : server.baseUrl();
        ClientFixture fixture(base);
        // With a session token already stored, the vote is expected to be the only request that
        // reaches the server.
        fixture.storeSessionToken("tok");
        CardState state;
        state.setItemId(42);
        state.setKind(kind);
        QSignalSpy finished(&state, &CardState::voteFinished);
        const auto out = runTask(state.voteTask("minus"));
        // The task ends normally in every row, including the duplicate and the network failure.
        // The outcome is reported only through voteFinished, exactly once and as a message key.
        QVERIFY(out.ok());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toString(), messageKey);
        // In the network failure row the server was never contacted, so there is no request to
        // inspect.
        if (reply != 2) {
            QCOMPARE(server.requests.size(), 1);
            const RecordedRequest &r = server.requests.first();
            QCOMPARE(r.path, QByteArray("/api/votes"));
            QCOMPARE(r.field("id"), QString("42"));
            QCOMPARE(r.field("type"), type);
            QCOMPARE(r.field("vote"), QString("minus"));
        }
    }

    // The log goes out first and its failure does not hold the action back.
    void actionLogs_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("idField");
        QTest::addColumn<QString>("actionField");
        // Both proxy kinds log to one path and name the action in the log field, whereas v2ray
        // cards use their own path and the action field. The item goes in id for both.
        QTest::newRow("proxy launch") << "our"
                                      << "launch" << QByteArray("/api/logs") << "id"
                                      << "log";
        QTest::newRow("proxy copy") << "my"
                                    << "copy" << QByteArray("/api/logs") << "id"
                                    << "log";
        QTest::newRow("proxy qr") << "our"
                                  << "qr" << QByteArray("/api/logs") << "id"
                                  << "log";
        QTest::newRow("v2ray copy") << "v2ray"
                                    << "copy" << QByteArray("/api/v2ray/log") << "id"
                                    << "action";
        QTest::newRow("v2ray qr") << "v2ray"
                                  << "qr" << QByteArray("/api/v2ray/log") << "id"
                                  << "action";
    }
    void actionLogs() {
        QFETCH(QString, kind);
        QFETCH(QString, action);
        QFETCH(QByteArray, path);
        QFETCH(QString, idField);
        QFETCH(QString, actionField);
        TestHttpServer server;
        // Every request is answered with a 500, so each row also covers a log that fails.
        server.setHandler([](const RecordedRequest &) {
            return CannedReply::json(R"({"success":false,"error":{"code":"server_error","message":"x"}})",
                                     500);
        });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("tok");
        CardState state;
        state.setItemId(7);
        state.setKind(kind);
        state.setLink("tg://proxy?server=a&port=1&secret=b");
        QSignalSpy requested(&state, &CardState::actionRequested);
        state.act(action);
        // The signal is counted straight after act(), before the event loop can deliver any reply,
        // so the action cannot have waited for the log's result.
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().at(0).toString(), action);
        QCOMPARE(requested.first().at(1).toString(), QString("tg://proxy?server=a&port=1&secret=b"));
        // The request arrives through the event loop, so unlike the signal it has to be waited
        // for.
        QTRY_COMPARE(server.requests.size(), 1);
        const RecordedRequest &r = server.requests.first();
        QCOMPARE(r.path, path);
        QCOMPARE(r.field(idField), QString("7"));
        QCOMPARE(r.field(actionField), action);
    }
};

QTEST_GUILESS_MAIN(TestCardState)
#include "tst_card_state.moc"

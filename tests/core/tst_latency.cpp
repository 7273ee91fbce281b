/*
 * Exercises LatencyTester::probeUrl() and the ConnectionHealthController built on it against
 * servers on the loopback interface. StatusServer gives a fixed status line or stays silent, and
 * TestHttpServer plays the misbehaving peers. A probe is a coroutine task: a test starts it, waits
 * for it with QCoro::waitFor() and checks the LatencyResult, in which even a 404 or 500 counts as
 * success because the server was reached. The health tests point the shared Static::baseUrl at a
 * local server and call Static::reset() at their end, so the address does not leak into the next
 * test.
 */
#include "client/static.h"
#include "controllers/connection_health_controller.h"
#include "i18n/app_translations.h"
#include "quality/latency_tester.h"
#include "test_http_server.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;

// A loopback server that answers every request with a fixed status line, or never answers.
class StatusServer : public QTcpServer {
public:
    explicit StatusServer(QByteArray statusLine) : m_statusLine(std::move(statusLine)) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // nextPendingConnection() returns null once no connection is waiting, which ends the
            // loop.
            while (QTcpSocket *socket = nextPendingConnection()) {
                // The socket is also the context object, so this handler is disconnected when the
                // socket is destroyed.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces, so the bytes are gathered over several
                    // signals and the answer waits for the blank line that ends the headers. The
                    // buffer is shared by all connections of this server and is not cleared
                    // between them, so it equals one whole request only after a single probe.
                    m_received += socket->readAll();
                    if (m_statusLine.isEmpty() || !m_received.contains("\r\n\r\n"))
                        return;
                    // The head announces five body bytes but none follow, as is normal for a reply
                    // to HEAD. The Location matters to the 301 row: a probe that followed it would
                    // go to port 1 instead of stopping here.
                    socket->write("HTTP/1.1 " + m_statusLine +
                                  "\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 5\r\n"
                                  "Connection: close\r\n\r\n");
                    // disconnectFromHost() first sends what is still buffered, so the answer is
                    // not cut off.
                    socket->disconnectFromHost();
                });
            }
        });
        // Port 0 lets the system pick a free port, which url() reads back, so two servers can run
        // in one test.
        listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }
    QByteArray received() const { return m_received; }

private:
    QByteArray m_statusLine; // empty: never answer
    QByteArray m_received;
};

// QTest::addColumn() and QFETCH need the type to be known to the meta-type system.
Q_DECLARE_METATYPE(CannedReply)

class TestLatency : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The labels compared below are the English texts, so the language is fixed before the first
    // test.
    void initTestCase() { AppTranslations::setLanguage("en"); }

    // The rows sit on both sides of each limit: 120 ms is still Excellent and 121 is Good, 300 and
    // 301 part Good from Fair, 700 and 701 part Fair from Slow.
    void labelGrades_data() {
        QTest::addColumn<LatencyResult>("result");
        QTest::addColumn<QString>("label");
        QTest::newRow("failed") << LatencyResult::failed << "Unreachable";
        QTest::newRow("0") << LatencyResult::answered(0) << "Excellent · 0 ms";
        QTest::newRow("120") << LatencyResult::answered(120) << "Excellent · 120 ms";
        QTest::newRow("121") << LatencyResult::answered(121) << "Good · 121 ms";
        QTest::newRow("300") << LatencyResult::answered(300) << "Good · 300 ms";
        QTest::newRow("301") << LatencyResult::answered(301) << "Fair · 301 ms";
        QTest::newRow("700") << LatencyResult::answered(700) << "Fair · 700 ms";
        QTest::newRow("701") << LatencyResult::answered(701) << "Slow · 701 ms";
        // The ok flag alone decides whether the server counts as reachable: without a time the
        // label falls back to 0 ms, and a time of 50 without ok is ignored.
        QTest::newRow("ok without a time") << LatencyResult{true, std::nullopt} << "Excellent · 0 ms";
        QTest::newRow("time but not ok") << LatencyResult{false, 50} << "Unreachable";
    }
    void labelGrades() {
        QFETCH(LatencyResult, result);
        QFETCH(QString, label);
        QCOMPARE(latencyLabel(result), label);
    }

    void anyStatusIsAnAnswer_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("200") << QByteArray("200 OK");
        QTest::newRow("204") << QByteArray("204 No Content");
        QTest::newRow("301 is not followed") << QByteArray("301 Moved Permanently");
        QTest::newRow("404") << QByteArray("404 Not Found");
        QTest::newRow("500") << QByteArray("500 Internal Server Error");
    }
    void anyStatusIsAnAnswer() {
        QFETCH(QByteArray, status);
        StatusServer server(status);
        const LatencyResult result = QCoro::waitFor(LatencyTester().probeUrl(server.url() + "api/"));
        QVERIFY(result.ok);
        QVERIFY(result.latencyMs && *result.latencyMs >= 0);
        QVERIFY2(server.received().startsWith("HEAD /api/ HTTP/1.1\r\n"), server.received().constData());
    }

    // The probe names no header of its own: the request is the HEAD line and Host, nothing
    // that tells the user's language or client.
    void requestCarriesOnlyTheHost_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("base address") << "api/" << QByteArray("/api/");
        // The escaped space stays escaped and the query is sent, while the fragment stays with the
        // client.
        QTest::newRow("query kept, fragment dropped") << "a%20b?x=1#frag" << QByteArray("/a%20b?x=1");
    }
    void requestCarriesOnlyTheHost() {
        QFETCH(QString, path);
        QFETCH(QByteArray, target);
        StatusServer server("200 OK");
        QVERIFY(QCoro::waitFor(LatencyTester().probeUrl(server.url() + path)).ok);
        // The whole request is compared, not a prefix, so one additional header such as User-Agent
        // or Accept-Language makes this fail. Host carries the port because it is not the default
        // one for http.
        QCOMPARE(server.received(), "HEAD " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                        QByteArray::number(server.serverPort()) + "\r\n\r\n");
    }

    // Whatever the server sends, the probe holds at most a small head and leaves the
    // connection as soon as it has its answer or gives up.
    void hostileAnswersAreBoundedAndLeftAtOnce_data() {
        QTest::addColumn<CannedReply>("reply");
        QTest::addColumn<bool>("ok");
        QTest::newRow("endless body after the headers") << CannedReply::endless() << true;
        QTest::newRow("trickling body after the headers") << CannedReply::drip() << true;
        // A 100 response is not final in HTTP; the 204 that follows in the same bytes is the real
        // answer.
        QTest::newRow("interim answer first")
            << CannedReply::raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n") << true;
        // 1 << 20 is 1,048,576 bytes of a single header with no blank line after it, so the probe
        // must fail although the status line is well formed.
        QTest::newRow("headers without end")
            << CannedReply::raw("HTTP/1.1 200 OK\r\n" +
                                QByteArray("X-Pad: ").append(QByteArray(1 << 20, 'a')))
            << false;
        QTest::newRow("not http") << CannedReply::raw("<html>hello</html>\r\n\r\n") << false;
        QTest::newRow("closed before an answer") << CannedReply::drop() << false;
        QTest::newRow("never answers") << CannedReply::never() << false;
    }
    void hostileAnswersAreBoundedAndLeftAtOnce() {
        QFETCH(CannedReply, reply);
        QFETCH(bool, ok);
        TestHttpServer server;
        // The lambda refers to reply, which is declared before server and therefore outlives it.
        server.setHandler([&](const RecordedRequest &) { return reply; });
        QElapsedTimer clock;
        clock.start();
        // The first limit is for opening the connection, the second for the response. The silent
        // row thus ends after about 1500 ms, well inside the 5000 ms checked below.
        const LatencyResult result = QCoro::waitFor(LatencyTester({5s, 1500ms}).probeUrl(server.baseUrl()));
        QCOMPARE(result.ok, ok);
        QVERIFY(clock.elapsed() < 5000);
        // The server learns of a closed connection through the event loop, so the count is polled
        // for up to two seconds instead of being read once.
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 2000);
        QVERIFY2(server.endlessBytesSent < 16 * 1024 * 1024,
                 qPrintable(QString::number(server.endlessBytesSent)));
        // One connection in total: a failed answer is not retried.
        QCOMPARE(server.connectionsAccepted, 1);
    }

    void silentServerIsCutOffByTheResponseBound() {
        StatusServer server({});
        // The open bound is far beyond what the test may take: only the response bound can end it.
        LatencyTester tester({20s, 100ms});
        QElapsedTimer clock;
        clock.start();
        const LatencyResult result = QCoro::waitFor(tester.probeUrl(server.url()));
        QCOMPARE(result, LatencyResult::failed);
        QVERIFY(clock.elapsed() < 20'000);
        // The request did arrive, so the failure comes from the missing answer and not from
        // connecting.
        QVERIFY(server.received().startsWith("HEAD / "));
    }

    void refusedConnectionFails() {
        quint16 port = 0;
        {
            // Listening and then closing at the end of the block yields a port number that was
            // free a moment ago, so the connection attempt is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            port = closed.serverPort();
        }
        const auto result = QCoro::waitFor(
            LatencyTester({20s, 20s}).probeUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
        QCOMPARE(result, LatencyResult::failed);
    }

    void urlWithoutHostFailsAtOnce_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("relative path") << "api/ping";
        QTest::newRow("absolute path") << "/api/";
        QTest::newRow("scheme only") << "http://";
        // The bracket of the IPv6 address is not closed, so no host can be read from it.
        QTest::newRow("not a url") << "http://[::1";
    }
    void urlWithoutHostFailsAtOnce() {
        QFETCH(QString, url);
        // A QCoro task runs at the call up to its first suspension, so one that is ready here
        // finished without suspending.
        auto probe = LatencyTester().probeUrl(url);
        // Done before the event loop ran once: no request was made.
        QVERIFY(probe.isReady());
        QCOMPARE(QCoro::waitFor(probe), LatencyResult::failed);
    }

    void probesRunSideBySide() {
        StatusServer fast("200 OK");
        StatusServer silent({});
        // Both probes start before either is awaited. The silent one needs its 200 ms limit to
        // end; awaiting the fast one first shows that it succeeds while the other was started
        // ahead of it on the same tester.
        LatencyTester tester({20s, 200ms});
        auto first = tester.probeUrl(silent.url());
        auto second = tester.probeUrl(fast.url());
        QVERIFY(QCoro::waitFor(second).ok);
        QCOMPARE(QCoro::waitFor(first), LatencyResult::failed);
    }

    void healthCheckOfTheServiceBaseAddress() {
        StatusServer server("404 Not Found");
        Static::baseUrl = server.url();
        LatencyTester tester({20s, 20s});
        // The controller gets the address of the tester, which is declared first and so is
        // destroyed last.
        ConnectionHealthController health(&tester);
        QVERIFY(!health.hasResult());
        QCOMPARE(health.label(), QString());
        // The spy has to be connected before check(), because the flag already changes during that
        // call.
        QSignalSpy checking(&health, &ConnectionHealthController::checkingChanged);

        auto first = health.check();
        QVERIFY(health.checking());
        // One check at a time: a second one returns at once.
        QVERIFY(health.check().isReady());
        QCoro::waitFor(first);
        QVERIFY(!health.checking());
        // One signal when the check begins and one when it ends; the second call adds none.
        QCOMPARE(checking.size(), 2);
        QVERIFY(health.ok());
        QVERIFY(health.latencyMs() >= 0);
        QVERIFY(health.label().endsWith(QStringLiteral(" ms")));
        // The server's buffer gathers over all connections, so a single HEAD shows that the second
        // check() sent no request.
        QCOMPARE(server.received().count("HEAD / "), 1);
        Static::reset();
    }

    void startHookChecksOnFirstLookup() {
        StatusServer server("200 OK");
        Static::baseUrl = server.url();
        // The controller is built at the first to(), and its start hook begins a check right
        // there, so the base address has to be set before that lookup.
        ServiceLocator::lazyPut<ConnectionHealthController>([] { return new ConnectionHealthController; });
        ConnectionHealthController *health = ConnectionHealthController::to();
        QVERIFY(health->checking());
        QTRY_VERIFY(health->hasResult());
        QVERIFY(health->ok());
        ServiceLocator::reset();
        Static::reset();
    }

    void healthCheckKeepsTheLatestOutcome() {
        StatusServer silent({});
        // A short response limit lets the second check, which meets a silent server, fail quickly.
        LatencyTester tester({20s, 50ms});
        ConnectionHealthController health(&tester);
        StatusServer server("200 OK");
        Static::baseUrl = server.url();
        QCoro::waitFor(health.check());
        QVERIFY(health.ok());
        Static::baseUrl = silent.url();
        QCoro::waitFor(health.check());
        QVERIFY(health.hasResult());
        QVERIFY(!health.ok());
        // The failure replaces the time of the earlier success: latencyMs() gives -1, while
        // hasResult() stays true because a failed check is an outcome too.
        QCOMPARE(health.latencyMs(), -1);
        QCOMPARE(health.label(), QString("Unreachable"));
        Static::reset();
    }
};

QTEST_GUILESS_MAIN(TestLatency)
#include "tst_latency.moc"

// The service client's exchanges against a raw loopback server that sees every byte and
// every connection: what a request carries, that it is sent once, that giving up closes the
// connection at once, and which redirects the published-file GETs follow.
#include "client/http_connection.h"
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/boot_controller.h"
#include "sealing.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

enum class Call { Post, Ping, DomainFile, FallbackList };

// Runs one call of the given kind against `base` and tells whether it came back with an
// answer the caller can use (success, true, a domain, a list).
bool runCall(Call call, const QString &base, std::chrono::milliseconds bound, QString *error = nullptr) {
    // Post is the one kind that ignores `base`: it goes to the service address the ClientFixture
    // was built with, so a test must give both the same server. Ping and FallbackList leave
    // `error` untouched.
    httpConnection *con = httpConnection::con();
    switch (call) {
    case Call::Post: {
        con->setExchangeTimeout(bound);
        const auto out = runTask(con->_post(QStringLiteral("feedback"), {{QStringLiteral("feed"), "x"}}));
        if (error)
            *error = out.errorText();
        return out.ok();
    }
    case Call::Ping:
        con->setPingTimeout(bound);
        return runTask(con->checkIP(base)).value.value_or(false);
    case Call::DomainFile: {
        // `base` must end in a slash, since the file name is appended as it is. An empty domain
        // counts as failure even when the task itself reports none.
        const auto out = runTask(con->getLinks(base + QStringLiteral("domain.txt"), bound));
        if (error)
            *error = out.errorText();
        return out.ok() && !out.value->isEmpty();
    }
    case Call::FallbackList: {
        BootController boot;
        BootTimings timings;
        timings.fallbackListFetch = bound;
        boot.setTimings(timings);
        // Here failure shows as an empty list, not as an error. The value is read directly, so
        // _fetchDomainList has to finish with a list even when the fetch fails.
        return !runTask(boot._fetchDomainList(base + QStringLiteral("domains.json"))).value->isEmpty();
    }
    }
    return false;
}

// What a well-behaved server answers for each call.
CannedReply goodAnswer(const RecordedRequest &r) {
    // Matching on the end of the path lets the same handler answer at the root and under the /hN/
    // prefixes of the redirect test.
    if (r.path.endsWith("domain.txt"))
        return CannedReply::text("text/plain", sealing::sealDomain("https://found.example/").toLatin1());
    if (r.path.endsWith("domains.json"))
        return CannedReply::json(R"(["https://a.example/"])");
    return CannedReply::json(R"({"success":true})");
}

} // namespace

// Each test starts the server before the ClientFixture, because the fixture needs the server's
// address and port. Locals are destroyed in reverse, so the fixture goes away while the server is
// still there.
class TestNetExchange : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void givingUpClosesTheConnectionAtOnce_data() {
        QTest::addColumn<int>("call");
        QTest::addColumn<bool>("endless"); // else one byte every 100 ms
        const std::pair<const char *, Call> calls[] = {{"post", Call::Post},
                                                       {"ping", Call::Ping},
                                                       {"domain file", Call::DomainFile},
                                                       {"fallback list", Call::FallbackList}};
        // Four calls in two variants give eight rows, so giving up on size and giving up on time
        // are both checked for each call.
        for (const auto &[name, call] : calls) {
            QTest::addRow("%s, endless body over the size cap", name) << int(call) << true;
            QTest::addRow("%s, trickling body past the time bound", name) << int(call) << false;
        }
    }
    void givingUpClosesTheConnectionAtOnce() {
        QFETCH(int, call);
        QFETCH(bool, endless);
        TestHttpServer server;
        server.setHandler([endless](const RecordedRequest &) {
            return endless ? CannedReply::endless() : CannedReply::drip();
        });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("tok-1");

        // The endless body must be refused by the cap, long before this bound.
        QVERIFY(!runCall(Call(call), server.baseUrl(), endless ? 20000ms : 400ms));

        // The client has given up: the server sees the connection closed promptly...
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 3000);
        // ...and no more was sent than the cap plus what the kernel's socket buffers hold.
        const qint64 sent = server.endlessBytesSent;
        QVERIFY2(sent <= httpConnection::maxResponseBytes + 8 * 1024 * 1024,
                 qPrintable(QString::number(sent)));
        // `sent` was read after the close; if the counter still grows during this wait, something
        // is still writing to a connection.
        QTest::qWait(300);
        QCOMPARE(server.endlessBytesSent, sent);
        QCOMPARE(server.requests.size(), 1);
    }

    void postIsSentOnceWhenTheConnectionDrops() {
        TestHttpServer server;
        server.setHandler([](const RecordedRequest &) { return CannedReply::drop(); });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("tok-1");
        // Two rounds show that a first failure neither blocks the next call nor leaves a
        // connection to reuse. A single resend in round 1 would already make the request count 2
        // instead of 1.
        for (int round = 1; round <= 2; ++round) {
            const auto out = runTask(httpConnection::con()->sendFeedBack("hello", ""));
            const auto e = out.apiError();
            QVERIFY2(e, qPrintable(out.errorText()));
            QCOMPARE(e->code, QString("network_error"));
            QTest::qWait(200); // a resend would arrive now
            QCOMPARE(server.requests.size(), round);
            QCOMPARE(server.connectionsAccepted, round);
        }
    }

    // The lists are compared whole, so order, spelling and letter case count along with presence:
    // an extra header fails just as a missing one does.
    void headersAreExactlyTheDocumentedOnes_data() {
        QTest::addColumn<int>("call");
        QTest::addColumn<bool>("auth");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::newRow("ping") << int(Call::Ping) << false
                              << QList<QByteArray>{"Host", "content-type", "User-Agent", "Content-Length"};
        QTest::newRow("domain file") << int(Call::DomainFile) << false
                                     << QList<QByteArray>{"Host", "content-type", "User-Agent"};
        QTest::newRow("fallback list") << int(Call::FallbackList) << false << QList<QByteArray>{"Host"};
        QTest::newRow("signed post") << int(Call::Post) << false
                                     << QList<QByteArray>{"Host",          "content-type", "User-Agent",
                                                          "X-Signature",   "X-Timestamp",  "Authorization",
                                                          "Content-Length"};
    }
    void headersAreExactlyTheDocumentedOnes() {
        QFETCH(int, call);
        QFETCH(QList<QByteArray>, expected);
        TestHttpServer server;
        server.setHandler(goodAnswer);
        ClientFixture fixture(server.baseUrl());
        // Stored for every row, so the table also proves that ping and the file fetches leave
        // Authorization out when a token is at hand.
        fixture.storeSessionToken("tok-1");
        QVERIFY(runCall(Call(call), server.baseUrl(), 5000ms));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().headerNames(), expected);
        QCOMPARE(server.requests.first().header("Host"),
                 QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
    }

    void publishedFilesFollowRedirects_data() {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("hops");
        QTest::addColumn<QByteArray>("target"); // where the last hop points; empty: the file on this server
        QTest::addColumn<bool>("found");
        // The limit is three redirects: three still reach the file and four do not. "other" is
        // only a marker, which the handler swaps for the second server's address, because no port
        // is known while the table is built.
        for (const auto &[name, call] :
             {std::pair{"domain file", Call::DomainFile}, std::pair{"fallback list", Call::FallbackList}}) {
            QTest::addRow("%s, one 301", name) << int(call) << 1 << QByteArray() << true;
            QTest::addRow("%s, three redirects", name) << int(call) << 3 << QByteArray() << true;
            QTest::addRow("%s, four redirects", name) << int(call) << 4 << QByteArray() << false;
            QTest::addRow("%s, to another server", name) << int(call) << 1 << QByteArray("other") << true;
            QTest::addRow("%s, to a file address", name)
                << int(call) << 1 << QByteArray("file:///etc/hosts") << false;
            QTest::addRow("%s, to javascript", name)
                << int(call) << 1 << QByteArray("javascript:alert(1)") << false;
        }
    }
    void publishedFilesFollowRedirects() {
        QFETCH(int, call);
        QFETCH(int, hops);
        QFETCH(QByteArray, target);
        QFETCH(bool, found);
        TestHttpServer other;
        other.setHandler(goodAnswer);
        TestHttpServer server;
        const QByteArray file = Call(call) == Call::DomainFile ? "domain.txt" : "domains.json";
        // With three hops, /domain.txt gives a 301 to /h1/, that a 307 to /h2/, that a 301 to
        // /h3/, which answers. The hop number is read as one digit, so a row can't use ten or more
        // hops.
        server.setHandler([&](const RecordedRequest &r) {
            // /hN/<file> points to /h(N+1)/<file>; the last hop points at the target.
            const int hop = r.path.startsWith("/h") ? r.path.mid(2, 1).toInt() : 0;
            if (hop >= hops)
                return goodAnswer(r);
            if (hop == hops - 1 && target == "other")
                return CannedReply::redirect(302, other.baseUrl().toLatin1() + file);
            if (hop == hops - 1 && !target.isEmpty())
                return CannedReply::redirect(302, target);
            const QByteArray next = "/h" + QByteArray::number(hop + 1) + "/" + file;
            return CannedReply::redirect(hop % 2 ? 307 : 301, next);
        });
        ClientFixture fixture(server.baseUrl());
        QCOMPARE(runCall(Call(call), server.baseUrl(), 5000ms), found);
        // The first request and one per followed redirect: three at most.
        const int followed = target.isEmpty() || target == "other" ? qMin(hops, 3) : hops - 1;
        // Four redirects make four requests, as the client stops at the redirect out of /h3/. One
        // hop to the other server makes two, one on each. One hop to a file or javascript address
        // makes one, since that target is refused.
        QCOMPARE(server.requests.size() + other.requests.size(), 1 + followed);
        for (const RecordedRequest &r : server.requests + other.requests)
            QCOMPARE(r.method, QByteArray("GET"));
    }

    // Answers as servers and CDNs frame them; the answer body is the JSON {"success":true}.
    void answerFraming_data() {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("ok");
        const QByteArray json = R"({"success":true})";
        // `json` is 16 bytes long, which the Content-Length rows rely on.
        QTest::newRow("content length") << "HTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n" + json << true;
        // Chunk sizes are hexadecimal: 5 bytes and then b, or 11, give the 16 bytes of the body.
        // The extension after the semicolon and the trailer after the zero chunk must not end up
        // in the body.
        QTest::newRow("chunked, extension and trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: "
                          "chunked\r\n\r\n5;x=y\r\n{\"suc\r\nb\r\ncess\":true}\r\n"
                          "0\r\nX-Trailer: 1\r\n\r\n")
            << true;
        // No length is announced, so the close itself ends the body and isn't an error. In the
        // mid-body row below, 16 of 99 promised bytes arrive, and the same close is a failure.
        QTest::newRow("body until close") << "HTTP/1.0 200 OK\r\n\r\n" + json << true;
        QTest::newRow("interim 100 first")
            << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 16\r\n\r\n" + json << true;
        QTest::newRow("line feeds only") << "HTTP/1.1 200 OK\nContent-Length: 16\n\n" + json << true;
        QTest::newRow("closed mid-body") << "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n" + json << false;
        // 0x20 announces 32 bytes and only 16 come.
        QTest::newRow("closed mid-chunk")
            << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + json << false;
        QTest::newRow("chunk over the cap")
            << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffff\r\n" + json << false;
        QTest::newRow("bad chunk size")
            << "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n" + json << false;
        QTest::newRow("not HTTP") << "SSH-2.0-OpenSSH\r\n\r\n" + json << false;
        QTest::newRow("no answer at all") << QByteArray() << false;
    }
    void answerFraming() {
        QFETCH(QByteArray, response);
        QFETCH(bool, ok);
        TestHttpServer server;
        server.setHandler([&](const RecordedRequest &) { return CannedReply::raw(response); });
        ClientFixture fixture(server.baseUrl());
        const auto out = runTask(httpConnection::con()->_post("logs", {}, false));
        if (ok) {
            QVERIFY2(out.ok(), qPrintable(out.errorText()));
        } else {
            // Broken framing is reported with the same code as a dropped connection. This check
            // guards the dereference on the next line.
            QVERIFY(out.apiError());
            QCOMPARE(out.apiError()->code, QString("network_error"));
        }
        // Holds for the failing rows as well: a framing fault must not lead to a resend.
        QCOMPARE(server.requests.size(), 1);
    }

    void postsDoNotFollowRedirects() {
        TestHttpServer server;
        // A 307 asks the client to repeat the same method and body, so following it would post the
        // feedback again. goodAnswer waits at the new address, so a followed redirect would end in
        // success and be caught.
        server.setHandler([](const RecordedRequest &r) {
            return r.path == "/api/feedback" ? CannedReply::redirect(307, "/api/elsewhere") : goodAnswer(r);
        });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("tok-1");
        const auto out = runTask(httpConnection::con()->sendFeedBack("hello", ""));
        // A redirected post counts as bad_response, unlike the network_error of a cut or malformed
        // answer. value_or keeps an unexpected success from dereferencing an empty error.
        QCOMPARE(out.apiError().value_or(ApiException{}).code, QString("bad_response"));
        QCOMPARE(server.requests.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNetExchange)
#include "tst_net_exchange.moc"

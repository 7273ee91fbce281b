// _post against a real loopback HTTP server: what goes on the wire, how each kind of
// answer is unwrapped, and the failures of the exchange itself.
#include "build_settings.h"
#include "catalogue/errors.h"
#include "client/crypto.h"
#include "client/http_connection.h"
#include "client/static.h"
#include "client_fixture.h"
#include "platform/pref_store.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Recomputes the signature from the body bytes as the service would: pairs sorted by
// their decoded names, "|" and the timestamp, HMAC under the signing key text.
QByteArray serviceSignature(const RecordedRequest &r) {
    // Splitting the encoded body is sound because an ampersand inside a value is sent as %26.
    QList<QByteArray> pairs = r.body.split('&');
    auto nameOf = [](const QByteArray &pair) {
        QByteArray name = pair.left(pair.indexOf('='));
        // Plus signs become spaces before percent decoding. In the other order an encoded %2B
        // would first turn into a plus and then wrongly into a space.
        name.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(name));
    };
    // Only the sort key is decoded; the pairs stay encoded as sent. With feed, email, page, var,
    // platform and rnd the signed order is email, feed, page, platform, rnd, var. Names must be
    // unique, as std::sort does not keep equal ones in order.
    std::sort(pairs.begin(), pairs.end(),
              [&](const QByteArray &a, const QByteArray &b) { return nameOf(a) < nameOf(b); });
    return crypto::hmacSha256(BuildSettings::signingKey(), pairs.join('&') + '|' + r.header("X-Timestamp"))
        .toHex();
}

} // namespace

class TestClientEnvelope : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void request_onTheWire_data() {
        QTest::addColumn<bool>("auth");
        QTest::newRow("authorised") << true;
        QTest::newRow("unauthorised") << false;
    }
    void request_onTheWire() {
        QFETCH(bool, auth);
        TestHttpServer server;
        ClientFixture fixture(server.baseUrl());
        // Stored in both rows, so the unauthorised one shows that the token is left out on request
        // and not for lack of one.
        fixture.storeSessionToken("tok-1");

        // Picks the cases that matter for encoding: a space, a slash, a non-ASCII letter and an
        // empty value, which must be sent as "email=" rather than dropped.
        const FormFields fields{{"feed", "a b/c é"}, {"email", ""}, {"page", "2"}};
        const auto out = runTask(httpConnection::con()->_post("feedback", fields, auth));
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(server.requests.size(), 1);
        const RecordedRequest r = server.requests.first();

        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, QByteArray("/api/feedback"));
        // Our headers in our order; the HTTP stack adds its own (Host, Content-Length…) around them.
        QList<QByteArray> ours;
        for (const QByteArray &name : r.headerNames())
            if (QList<QByteArray>{"content-type", "User-Agent", "X-Signature", "X-Timestamp", "Authorization"}
                    .contains(name))
                ours << name;
        QList<QByteArray> expected{"content-type", "User-Agent", "X-Signature", "X-Timestamp"};
        if (auth)
            expected << "Authorization";
        QCOMPARE(ours, expected);
        QCOMPARE(r.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(r.header("User-Agent"),
                 QByteArray("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:25.0) Gecko/20100101 Firefox/25.0"));
        QCOMPARE(r.header("Authorization"), auth ? QByteArray("Bearer tok-1") : QByteArray());

        // Caller's fields in order, then var, platform, rnd.
        const QString rnd = r.field("rnd");
        // The range runs by character code from capital Y to small y, so it also covers Z and the
        // punctuation between the two alphabets, but not small z. Some of these need escaping,
        // which is why the body check below encodes rnd.
        QVERIFY(QRegularExpression("^[Y-y]{6}$").match(rnd).hasMatch());
        QCOMPARE(r.body, "feed=a+b%2Fc+%C3%A9&email=&page=2&var=1&platform=linux&rnd=" +
                             httpConnection::_formEncode(rnd));
        QVERIFY(
            QRegularExpression("^-?[0-9]+$").match(QString::fromLatin1(r.header("X-Timestamp"))).hasMatch());
        // Checked against the received bytes and timestamp, so any difference between what was
        // signed and what was sent makes this fail.
        QCOMPARE(r.header("X-Signature"), serviceSignature(r));
    }

    void commonFieldsReplaceCallerFieldsInPlace() {
        TestHttpServer server;
        ClientFixture fixture(server.baseUrl());
        const FormFields fields{{"platform", "windows"}, {"x", "1"}};
        QVERIFY(runTask(httpConnection::con()->_post("logs", fields, false)).ok());
        const RecordedRequest r = server.requests.value(0);
        // The caller's platform is overwritten where it stands, so it stays ahead of x and is not
        // sent twice. var and rnd were not supplied and are appended. The signature must cover the
        // replaced value, not "windows".
        QVERIFY2(r.body.startsWith("platform=linux&x=1&var=1&rnd="), r.body.constData());
        QCOMPARE(r.header("X-Signature"), serviceSignature(r));
    }

    void envelope_data() {
        // A negative number means the same status with a WWW-Authenticate challenge added: -401 is
        // sent as 401.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("data"); // JSON of the result, "undefined" for none
        QTest::addColumn<QString>("code"); // expected ApiException code; "" = success, "*" = other failure
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("tokenDropped");

        const QByteArray json = "application/json";
        QTest::newRow("success with data")
            << 200 << json << QByteArray(R"({"success":true,"data":{"a":[1,2]}})") << R"({"a":[1,2]})"
            << ""
            << "" << false;
        QTest::newRow("success without data")
            << 200 << json << QByteArray(R"({"success":true})") << "undefined"
            << ""
            << "" << false;
        // A null is passed on as null and stays distinct from the undefined value of the row
        // above.
        QTest::newRow("success with null data")
            << 200 << json << QByteArray(R"({"success":true,"data":null})") << "null"
            << ""
            << "" << false;
        // The success flag decides, not the HTTP status.
        QTest::newRow("success claimed with status 500")
            << 500 << json << QByteArray(R"({"success":true,"data":3})") << "3"
            << ""
            << "" << false;
        // Only the JSON boolean true counts as success; the text "true" and the number 1 are
        // treated as failures that carry no error details.
        QTest::newRow("success as text") << 200 << json << QByteArray(R"({"success":"true","data":1})") << ""
                                         << "error"
                                         << "Unknown error" << false;
        QTest::newRow("success as 1") << 200 << json << QByteArray(R"({"success":1})") << ""
                                      << "error"
                                      << "Unknown error" << false;
        QTest::newRow("failure with error")
            << 400 << json
            << QByteArray(R"({"success":false,"error":{"code":"duplicate_vote","message":"Already voted"}})")
            << ""
            << "duplicate_vote"
            << "Already voted" << false;
        QTest::newRow("failure without error") << 200 << json << QByteArray(R"({"success":false})") << ""
                                               << "error"
                                               << "Unknown error" << false;
        // Code and message have separate defaults: a missing code becomes "error" while the given
        // message is kept. The Bearer challenge row shows the reverse.
        QTest::newRow("failure with message only")
            << 200 << json << QByteArray(R"({"success":false,"error":{"message":"Nope"}})") << ""
            << "error"
            << "Nope" << false;
        QTest::newRow("401 with JSON failure")
            << 401 << json
            << QByteArray(R"({"success":false,"error":{"code":"unauthorized","message":"Bad token"}})") << ""
            << "unauthorized"
            << "Bad token" << true;
        // The challenge must not change the outcome: the JSON error is still read and the token
        // dropped, just as for a plain 401.
        QTest::newRow("401 with a Bearer challenge")
            << -401 << json << QByteArray(R"({"success":false,"error":{"code":"unauthorized"}})") << ""
            << "unauthorized"
            << "Unknown error" << true;
        // A 401 whose body is not a JSON object leaves the token alone; the session ends only when
        // the answer is a readable envelope.
        QTest::newRow("401 with HTML")
            << 401 << QByteArray("text/html") << QByteArray("<html>401</html>") << ""
            << "bad_response"
            << "Server returned a non-JSON response" << false;
        // A 403 refuses the request but says nothing against the session, so the token stays.
        QTest::newRow("403 with JSON failure") << 403 << json << QByteArray(R"({"success":false})") << ""
                                               << "error"
                                               << "Unknown error" << false;
        QTest::newRow("200 with HTML")
            << 200 << QByteArray("text/html") << QByteArray("<!doctype html><p>hi</p>") << ""
            << "bad_response"
            << "Server returned a non-JSON response" << false;
        // Valid JSON is not enough: the top level has to be an object.
        QTest::newRow("JSON array") << 200 << json << QByteArray("[1,2]") << ""
                                    << "bad_response"
                                    << "Server returned a non-JSON response" << false;
        QTest::newRow("empty body") << 200 << json << QByteArray() << ""
                                    << "bad_response"
                                    << "Server returned a non-JSON response" << false;
        // An error of the wrong type is a FormatError, not an ApiException with default texts.
        // Those defaults are for missing parts only.
        QTest::newRow("error neither object nor absent")
            << 200 << json << QByteArray(R"({"success":false,"error":"oops"})") << ""
            << "*"
            << "" << false;
        QTest::newRow("error code not a text")
            << 200 << json << QByteArray(R"({"success":false,"error":{"code":5}})") << ""
            << "*"
            << "" << false;
        // The token has to be dropped before the error details are read; otherwise the FormatError
        // would leave a rejected token in place.
        QTest::newRow("401 with malformed error still drops the token")
            << 401 << json << QByteArray(R"({"success":false,"error":[]})") << ""
            << "*"
            << "" << true;
        // Text decoding: UTF-8 for JSON without charset, else the declared charset, else Latin-1.
        QTest::newRow("JSON without charset is UTF-8")
            << 200 << json << QByteArray("{\"success\":false,\"error\":{\"message\":\"\xC3\xA9\"}}") << ""
            << "error" << QString::fromUtf8("é") << false;
        QTest::newRow("declared Latin-1")
            << 200 << QByteArray("text/plain; charset=ISO-8859-1")
            << QByteArray("{\"success\":false,\"error\":{\"message\":\"\xE9\"}}") << ""
            << "error" << QString::fromUtf8("é") << false;
        // The same two bytes as in the UTF-8 row, C3 A9, are read here one by one and give two
        // characters. The JSON content type is what makes the difference.
        QTest::newRow("no charset, not JSON: Latin-1")
            << 200 << QByteArray("text/plain")
            << QByteArray("{\"success\":false,\"error\":{\"message\":\"\xC3\xA9\"}}") << ""
            << "error" << QString::fromUtf8("Ã©") << false;
    }
    void envelope() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, data);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, tokenDropped);

        TestHttpServer server;
        server.setHandler([&](const RecordedRequest &) {
            // A negative status also sends the challenge a token-based service would.
            CannedReply reply = CannedReply::text(contentType, body, std::abs(status));
            if (status < 0)
                reply.extraHeaders = {{"WWW-Authenticate", R"(Bearer realm="api", error="invalid_token")"}};
            return reply;
        });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("tok-1");

        const auto out = runTask(httpConnection::con()->_post("news", {}));
        // Separates a task that never completed from one that completed with an error.
        QVERIFY(out.finished);
        if (code.isEmpty()) {
            QVERIFY2(out.ok(), qPrintable(out.errorText()));
            if (data == "undefined")
                QVERIFY(out.value->isUndefined());
            else
                QCOMPARE(*out.value, QJsonDocument::fromJson("[" + data.toUtf8() + "]").array().at(0));
        } else if (code == "*") {
            QVERIFY(out.error);
            QVERIFY2(out.failedWith<FormatError>(), qPrintable(out.errorText()));
        } else {
            const auto e = out.apiError();
            QVERIFY2(e, qPrintable(out.errorText()));
            QCOMPARE(e->code, code);
            QCOMPARE(e->message, message);
        }
        // The token is checked in memory and then in the preferences, since dropping just one
        // would leave them disagreeing. The stored entry becomes an empty string and is not
        // removed.
        QCOMPARE(httpConnection::con()->token(),
                 tokenDropped ? std::nullopt : std::optional<QString>("tok-1"));
        QCOMPARE(fixture.prefs()->getString("sessionToken"),
                 std::optional<QString>(tokenDropped ? "" : "tok-1"));
    }

    void networkFailures_data() {
        QTest::addColumn<int>("mode"); // 0 refused, 1 never answers, 2 announced too large, 3 endless body
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("refused connection") << 0 << "refused";
        QTest::newRow("server never answers") << 1 << "No complete response";
        QTest::newRow("announced length over the cap") << 2 << "exceeds";
        QTest::newRow("body growing over the cap") << 3 << "exceeds";
    }
    void networkFailures() {
        QFETCH(int, mode);
        QFETCH(QString, messagePart);
        TestHttpServer server;
        server.setHandler([mode](const RecordedRequest &) {
            switch (mode) {
            case 1:
                return CannedReply::never();
            case 2: {
                CannedReply r = CannedReply::json("{\"success\":true,\"data\":\"");
                // Announces one byte more than the cap but sends a short body, so the failure must
                // come from the declared length and not from counting what arrived.
                r.declaredLength = httpConnection::maxResponseBytes + 1;
                return r;
            }
            default:
                return CannedReply::endless();
            }
        });
        // The refused case uses a port without a listener; its server object exists but is never
        // contacted.
        const QString base =
            mode == 0 ? QString("http://127.0.0.1:%1/").arg(TestHttpServer::refusedPort()) : server.baseUrl();
        ClientFixture fixture(base);
        fixture.storeSessionToken("tok-1");
        // Only the never-answering server needs the bound; the others must fail on their own.
        httpConnection::con()->setExchangeTimeout(std::chrono::milliseconds(mode == 1 ? 300 : 20000));

        const auto out = runTask(httpConnection::con()->_post("news", {}));
        const auto e = out.apiError();
        QVERIFY2(e, qPrintable(out.errorText()));
        QCOMPARE(e->code, QString("network_error"));
        // All four modes share the code network_error, so the message is what shows that the
        // intended limit was hit and not, for instance, the timeout.
        QVERIFY2(e->message.contains(messagePart, Qt::CaseInsensitive), qPrintable(e->message));
        // A failed exchange says nothing about the session, so the token must survive it.
        QCOMPARE(httpConnection::con()->token(), std::optional<QString>("tok-1"));
        if (mode == 3) // the reply was abandoned, not read to its end
            QVERIFY(server.endlessBytesSent < (qint64(1) << 30));
    }

    // The other side of the limit from networkFailures, where cap + 1 is refused: a body of
    // exactly maxResponseBytes must pass.
    void bodyAtTheCapIsAccepted() {
        TestHttpServer server;
        QByteArray body = "{\"success\":true,\"data\":\"";
        const QByteArray tail = "\"}";
        // The filler makes up the difference to the cap. If the cap were 1000, the 24 bytes of
        // opening and 2 of closing would leave 974 for the text, which is the cap minus 26
        // expected below.
        body += QByteArray(httpConnection::maxResponseBytes - body.size() - tail.size(), 'x') + tail;
        server.setHandler([&](const RecordedRequest &) { return CannedReply::json(body); });
        ClientFixture fixture(server.baseUrl());
        const auto out = runTask(httpConnection::con()->_post("ping", {}, false));
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(out.value->toString().size(), httpConnection::maxResponseBytes - 26);
    }
};

// Defines a main of its own, so this source has to be built as a separate program from the
// endpoint tests.
QTEST_GUILESS_MAIN(TestClientEnvelope)
#include "tst_client_envelope.moc"

// The local catalogue service in-process, spoken to with plain HTTP requests that this
// test frames and signs itself: signatures and their time window, sessions, paging,
// sealed payloads, stored requests, the published domain files and injected faults.
#include "build_settings.h"
#include "catalogue/proxy.h"
#include "catalogue/v2ray_link.h"
#include "catalogue_server.h"
#include "client/crypto.h"
#include "controllers/submit_proxy_form.h"
#include "request_signature.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using catalogue_service::CatalogueServer;
using Fields = QList<QPair<QString, QString>>;

namespace {

// The client's component encoding, written independently of the service's code.
QByteArray enc(const QString &text) {
    // Qt leaves letters, digits and "-._~" bare and escapes every other byte of the UTF-8 text, so
    // "*" becomes "%2A". A space leaves that step as "%20" and becomes "+" here. A literal plus is
    // already "%2B" by then, and a literal "%20" is "%2520", so the replacement can't touch either
    // of them.
    return QUrl::toPercentEncoding(text).replace("%20", "+");
}

// Keeps the order it is given. The request body goes out in the caller's order, while signatureOf
// passes in a sorted copy. An empty list gives an empty body.
QByteArray formBody(const Fields &fields) {
    QByteArrayList pairs;
    for (const auto &[name, value] : fields)
        pairs << enc(name) + '=' + enc(value);
    return pairs.join('&');
}

// The fields are taken by value, so sorting them here leaves the order of the body that is sent
// unchanged. For type=our and page=1 at time 1700000000 the signed text is
// "page=1&type=our|1700000000", and the result is its HMAC-SHA256 as 64 lowercase hex digits.
QByteArray signatureOf(Fields fields, const QByteArray &timestamp, const QByteArray &key) {
    // Names compare by UTF-16 code unit, as QString's operator does, without regard to locale. The
    // stable sort keeps repeated names in the order they were given, so the signed text is the
    // same on every run.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    return QMessageAuthenticationCode::hash(formBody(fields) + '|' + timestamp, key,
                                            QCryptographicHash::Sha256)
        .toHex();
}

// Derives a 32-byte AES key from the build's payload secret and its info label. The domain files
// are opened with a different key, taken directly from domainKeyHex, and encryptedPayloads checks
// that the two can't be swapped.
QByteArray payloadKey() {
    return *crypto::hkdfSha256(BuildSettings::payloadKey(), {}, BuildSettings::payloadInfo(), 32);
}

// Opens the sealed layout: a 12-byte nonce, then a 16-byte tag, then the ciphertext. A 40-byte
// message therefore carries 12 bytes of text. An empty result means either that the message was
// too short or that decryption failed, and tests use the second case to prove that a wrong key or
// a spoiled payload is refused.
std::optional<QByteArray> openSealed(const QByteArray &key, const QByteArray &base64) {
    const QByteArray raw = QByteArray::fromBase64(base64);
    // The nonce and tag alone take 12 + 16 = 28 bytes. The default Base64 decoding skips
    // characters it doesn't know instead of failing, so bad text shows up here as a short result
    // or later as a tag mismatch.
    if (raw.size() < 28)
        return std::nullopt;
    return crypto::aesGcmDecrypt(key, raw.left(12), raw.mid(28), raw.mid(12, 16));
}

// The outcome of one HTTP exchange. The status stays 0 when no HTTP response came back, and json
// is an empty object when the body isn't a JSON object, so the accessors below can be called on
// any answer without a check first.
struct Answer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QJsonObject json;
    // Strict on type: a missing key, the number 1 or the string "true" don't count as success.
    bool success() const { return json.value("success") == QJsonValue(true); }
    // Empty when the answer has no error object, so comparing it with an expected code fails in
    // the normal way instead of needing a separate check.
    QString code() const { return json.value("error").toObject().value("code").toString(); }
    QJsonValue data() const { return json.value("data"); }
};

// How a test request is signed.
enum class Signing { proper, none, wrongKey, tamperedAfterSigning };

} // namespace

// QTest columns need a registered meta type. The macro has to stand at global scope, which is why
// it comes after the unnamed namespace has closed, though Signing is declared inside it.
Q_DECLARE_METATYPE(Signing)
Q_DECLARE_METATYPE(CatalogueServer::UpdateState)

class TestCatalogueServer : public QObject {
    Q_OBJECT

    CatalogueServer *m_server = nullptr;
    QNetworkAccessManager m_nam;
    // Session on the shared server, obtained once in initTestCase and used by almost every later
    // test. A test that revokes sessions must run its own server, or the tests after it would be
    // answered with 401.
    QString m_token;
    // The key as the device sends it. Stored rows don't show it: they carry
    // CatalogueServer::deviceRef of it, so comparisons with a row go through that function.
    QString m_deviceKey;

    // Turns a pending reply into an Answer and takes over its disposal, so callers must not use
    // the reply afterwards. The wait runs a nested event loop, which lets the network manager and
    // the server object on this same thread handle their events; blocking the thread instead would
    // stall the exchange.
    Answer finish(QNetworkReply *reply) {
        // A reply that has already finished won't emit the signal again, so spying on it would use
        // up the full ten seconds for nothing.
        if (!reply->isFinished()) {
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(10000);
        }
        Answer a;
        // Without a response the attribute is an invalid variant, which converts to 0. The
        // dropped-connection row in faults_data relies on that.
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.error = reply->error();
        a.body = reply->readAll();
        a.json = QJsonDocument::fromJson(a.body).object();
        reply->deleteLater();
        return a;
    }

    // A bare request without signature or token, for ping, the admin endpoints and the tests that
    // add their headers by hand. The base URL ends in a slash, so paths are given without a
    // leading one.
    QNetworkRequest request(const QString &path) const {
        QNetworkRequest r(QUrl(m_server->baseUrl() + path));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return r;
    }

    // A signed API call framed the way the client frames it.
    Answer call(const QString &endpoint, Fields fields, const std::optional<QString> &token,
                Signing signing = Signing::proper, qint64 clockOffset = 0,
                CatalogueServer *server = nullptr) {
        CatalogueServer *target = server ? server : m_server;
        // These come after the caller's fields and before signing, so the signature covers them
        // too. The rnd value mixes a character that gets escaped, the backtick as "%60", with one
        // that stays bare, the underscore, so ordinary calls exercise both.
        fields << QPair<QString, QString>{"var", "1"} << QPair<QString, QString>{"platform", "linux"}
               << QPair<QString, QString>{"rnd", "Y_a`zq"};
        // The offset is in seconds and moves the claimed time only: -301 sends a timestamp 301 s
        // behind the clock, with a signature that is correct for that timestamp.
        const QByteArray ts = QByteArray::number(QDateTime::currentSecsSinceEpoch() + clockOffset);
        QNetworkRequest r(QUrl(target->baseUrl() + "api/" + endpoint));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        if (signing != Signing::none) {
            const QByteArray key =
                signing == Signing::wrongKey ? QByteArray(64, 'a') : BuildSettings::signingKey();
            // Computed over the fields as they are now. The tampering step further down must stay
            // after this line, otherwise the changed value would be signed as well and the request
            // would be valid.
            r.setRawHeader("X-Signature", signatureOf(fields, ts, key));
            r.setRawHeader("X-Timestamp", ts);
        }
        // No value means no header at all, which is how registration is sent. An empty string
        // would still send "Bearer " with nothing after it, a different case for the server.
        if (token)
            r.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        // Changes the first value after it was signed, so a feed of "x" is sent as "x1" under the
        // signature for "x". The list can't be empty here because three fields were appended
        // above.
        if (signing == Signing::tamperedAfterSigning)
            fields.first().second += "1";
        return finish(m_nam.post(r, formBody(fields)));
    }

    Answer authed(const QString &endpoint, const Fields &fields = {}) {
        return call(endpoint, fields, m_token);
    }

    // Returns an empty string when registration fails, because each missing JSON level yields an
    // empty value. Callers that depend on the session check for that or fail at their next call.
    // The trailing space and newline in the description are deliberate input: they must survive
    // encoding and storage unchanged.
    QString registerDevice(const QString &key, CatalogueServer *server = nullptr) {
        const Answer a = call("users", {{"key", key}, {"specification", "name: Debian \n"}}, std::nullopt,
                              Signing::proper, 0, server);
        return a.data().toObject().value("token").toString();
    }

    Answer admin(const QString &action, const Fields &fields) {
        return finish(m_nam.post(request("admin/" + action), formBody(fields)));
    }
    // Reads a stored table back through the admin endpoint, without signature or token, so it can
    // look at the state around a refused call. A failed read gives an empty array. Callers take
    // the last row as the newest one.
    QJsonArray rows(const QString &table) {
        return finish(m_nam.get(QNetworkRequest(QUrl(m_server->baseUrl() + "admin/rows?table=" + table))))
            .data()
            .toArray();
    }

    // Every item of a paged list, following has_more; checks the paging fields on the way.
    QJsonArray allPages(const QString &endpoint, const Fields &selector, int perPage) {
        // A total of -1 means that no page has been read yet; the first page sets it and the later
        // ones must repeat it. The limit of 99 pages ends the loop even if the server went on
        // reporting more.
        QJsonArray all;
        int total = -1;
        for (int page = 1; page < 100; ++page) {
            Fields fields = selector;
            fields << QPair<QString, QString>{"page", QString::number(page)}
                   << QPair<QString, QString>{"per_page", QString::number(perPage)};
            const Answer a = authed(endpoint, fields);
            const QJsonObject data = a.data().toObject();
            // The QTest macros return from the enclosing function with no value, which won't
            // compile in a function that returns an array. Wrapping them in a lambda fixes that,
            // but a failure then leaves only the lambda, so the loop has to ask currentTestFailed
            // itself.
            [&] {
                QVERIFY2(a.success(), a.body.constData());
                QCOMPARE(data.value("page").toInt(), page);
                QCOMPARE(data.value("per_page").toInt(), perPage);
                if (total < 0)
                    total = data.value("total").toInt();
                QCOMPARE(data.value("total").toInt(), total);
            }();
            const QJsonArray items = data.value("items").toArray();
            for (const QJsonValue &item : items)
                all.append(item);
            const bool hasMore = data.value("has_more").toBool();
            [&] {
                // has_more must be exact, not a guess from a full page. With 48 items at 16 a
                // page, the third page is full, yet 48 < 48 is false and the flag must be false.
                // While more is to come, a page must be full.
                QCOMPARE(hasMore, all.size() < total);
                if (hasMore)
                    QCOMPARE(items.size(), perPage);
            }();
            if (!hasMore || QTest::currentTestFailed())
                break;
        }
        [&] { QCOMPARE(all.size(), total); }();
        return all;
    }

private Q_SLOTS:
    // Port 0 lets the system pick a free one, so parallel runs don't collide. The server must be
    // listening before registerDevice, which builds its address from the base URL. A missing token
    // stops the run here instead of failing each later test with 401.
    void initTestCase() {
        m_server = new CatalogueServer(this);
        QVERIFY2(m_server->start(0), qPrintable(m_server->errorString()));
        QVERIFY(m_server->loadDemoSeed());
        m_deviceKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_token = registerDevice(m_deviceKey);
        QVERIFY(!m_token.isEmpty());
    }

    // QTest runs this before every test function and before every data row, so a fault or sealing
    // left behind by a failed row can't reach the next one. Other server settings aren't reset
    // here: a test that changes the update state, seed or domain files has to put them back
    // itself.
    void init() {
        m_server->clearFaults();
        m_server->setEncryptPayloads(false);
    }

    void signatureBase_data() {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QByteArray>("base");
        // The given order differs from the signed one: "page", "per_page" and "platform" share the
        // first letter and are then ordered by "a", "e" and "l".
        QTest::newRow("worked example")
            << Fields{{"page", "2"}, {"per_page", "20"},    {"sort", "time"},
                      {"var", "1"},  {"platform", "linux"}, {"rnd", "abcdef"}}
            << QByteArray("page=2&per_page=20&platform=linux&rnd=abcdef&sort=time&var=1|1700000000");
        // The C++ literal holds a single backslash. Of the characters after the Y only the
        // underscore is unreserved and stays bare.
        QTest::newRow("only the added fields")
            << Fields{{"var", "1"}, {"platform", "linux"}, {"rnd", "Y[\\]^_"}}
            << QByteArray("platform=linux&rnd=Y%5B%5C%5D%5E_&var=1|1700000000");
        // Covers the encoding rules that implementations tend to differ on: a space as "+", "/" as
        // "%2F", the two UTF-8 bytes of é as "%C3%A9", "~" left bare and "*" escaped.
        QTest::newRow("space, slash, non-ASCII, unreserved")
            << Fields{{"feed", "a b/c é"}, {"email", "x~y-z.w*q"}}
            << QByteArray("email=x~y-z.w%2Aq&feed=a+b%2Fc+%C3%A9|1700000000");
        // The code units are B = 0x42, _ = 0x5F, a = 0x61 and b = 0x62. A case-insensitive or
        // locale-aware sort would put B next to b and produce another signature.
        QTest::newRow("names sort by UTF-16 code units")
            << Fields{{"b", "1"}, {"B", "2"}, {"_", "3"}, {"a", "4"}}
            << QByteArray("B=2&_=3&a=4&b=1|1700000000");
    }
    // Compares the service's own signing text with a literal, so a mistake shared by the service
    // and this test's signatureOf would still show up. The parsed form must come back in the order
    // sent, not sorted.
    void signatureBase() {
        QFETCH(Fields, fields);
        QFETCH(QByteArray, base);
        QCOMPARE(catalogue_service::signatureBase(fields, "1700000000"), base);
        // And it round-trips through the body the client sends.
        QCOMPARE(catalogue_service::parseForm(formBody(fields)), std::optional<Fields>(fields));
    }

    void signatureCheck_data() {
        QTest::addColumn<Signing>("signing");
        QTest::addColumn<qint64>("clockOffset");
        QTest::addColumn<QString>("feed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("signed") << Signing::proper << 0ll << "hello" << true;
        QTest::newRow("space, slash and Persian letters") << Signing::proper << 0ll << "سلام a/b c" << true;
        // The four timestamp rows sit one second inside and one second outside a limit of 300 s,
        // in both directions. Exactly 300 isn't tested, since the clock may tick between signing
        // and checking.
        QTest::newRow("timestamp 299 s behind") << Signing::proper << -299ll << "x" << true;
        QTest::newRow("timestamp 299 s ahead") << Signing::proper << 299ll << "x" << true;
        QTest::newRow("timestamp 301 s behind") << Signing::proper << -301ll << "x" << false;
        QTest::newRow("timestamp 301 s ahead") << Signing::proper << 301ll << "x" << false;
        QTest::newRow("no signature headers") << Signing::none << 0ll << "x" << false;
        QTest::newRow("another key") << Signing::wrongKey << 0ll << "x" << false;
        QTest::newRow("field changed after signing") << Signing::tamperedAfterSigning << 0ll << "x" << false;
    }
    // An accepted call is checked through the row it stored, which shows that the decoded text is
    // intact and not merely that the signature matched. A refused one must leave the row count as
    // it was. A bad signature answers 403, while a bad token answers 401.
    void signatureCheck() {
        QFETCH(Signing, signing);
        QFETCH(qint64, clockOffset);
        QFETCH(QString, feed);
        QFETCH(bool, accepted);
        const int before = rows("feedback").size();
        const Answer a = call("feedback", {{"feed", feed}, {"email", ""}}, m_token, signing, clockOffset);
        QCOMPARE(a.success(), accepted);
        if (accepted) {
            QCOMPARE(rows("feedback").last().toObject().value("feed").toString(), feed);
        } else {
            QCOMPARE(a.status, 403);
            QCOMPARE(a.code(), QString("bad_signature"));
            QCOMPARE(rows("feedback").size(), before); // nothing stored
        }
    }

    void registrationNeedsSignatureButNoToken() {
        // The trailing underscore is there because "unsigned" is a C++ keyword.
        const Answer unsigned_ =
            call("users", {{"key", "k-1"}, {"specification", ""}}, std::nullopt, Signing::none);
        QCOMPARE(unsigned_.code(), QString("bad_signature"));
        // This one is signed correctly, so the empty key is what gets it refused, and the code
        // changes from bad_signature to invalid_request.
        const Answer noKey = call("users", {{"key", ""}, {"specification", ""}}, std::nullopt);
        QCOMPARE(noKey.code(), QString("invalid_request"));
        // Ping needs neither.
        const Answer ping = finish(m_nam.post(request("api/ping"), "var=1&platform=linux&rnd=YYYYYY"));
        QCOMPARE(ping.status, 200);
        QVERIFY(ping.success());
    }

    void authorisation_data() {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<bool>("accepted");
        // This row and "empty token" hold the same bytes. The test body tells them apart by tag
        // and appends the real token to this one.
        QTest::newRow("registered token") << QByteArray("Bearer ") << true;
        QTest::newRow("no header") << QByteArray() << false;
        QTest::newRow("unknown token") << QByteArray("Bearer 00ff") << false;
        QTest::newRow("empty token") << QByteArray("Bearer ") << false;
        QTest::newRow("other scheme") << QByteArray("Basic ") << false;
    }
    // Frames the request by hand because call can only send a Bearer header or none. The signature
    // is valid in each row, so the token alone decides the result.
    void authorisation() {
        QFETCH(QByteArray, authorization);
        QFETCH(bool, accepted);
        const QString tag = QTest::currentDataTag();
        if (tag == "registered token" || tag == "other scheme")
            authorization += m_token.toUtf8();
        Fields fields{{"var", "1"}, {"platform", "linux"}, {"rnd", "YYYYYY"}};
        const QByteArray ts = QByteArray::number(QDateTime::currentSecsSinceEpoch());
        QNetworkRequest r = request("api/news");
        r.setRawHeader("X-Signature", signatureOf(fields, ts, BuildSettings::signingKey()));
        r.setRawHeader("X-Timestamp", ts);
        // An empty value stands for "no header", which differs from the row that sends the scheme
        // with no token after it.
        if (!authorization.isEmpty())
            r.setRawHeader("Authorization", authorization);
        const Answer a = finish(m_nam.post(r, formBody(fields)));
        QCOMPARE(a.success(), accepted);
        QCOMPARE(a.status, accepted ? 200 : 401);
        if (!accepted)
            QCOMPARE(a.code(), QString("invalid_token"));
    }

    // Runs on its own server, because revoking sessions on the shared one would end the session in
    // m_token as well.
    void revokedSessionRegistersAgain() {
        CatalogueServer server;
        QVERIFY(server.start(0));
        const QString key = "device-revoke";
        const QString first = registerDevice(key, &server);
        QVERIFY(call("news", {}, first, Signing::proper, 0, &server).success());

        server.revokeSessions();
        const Answer refused = call("news", {}, first, Signing::proper, 0, &server);
        QCOMPARE(refused.status, 401);
        QCOMPARE(refused.code(), QString("invalid_token"));

        // Re-registration sends the stored key with an empty description.
        const Answer again =
            call("users", {{"key", key}, {"specification", ""}}, std::nullopt, Signing::proper, 0, &server);
        const QString second = again.data().toObject().value("token").toString();
        // A new token must differ from the revoked one; getting the old one back would mean that
        // the revocation had been undone.
        QVERIFY(!second.isEmpty() && second != first);
        QVERIFY(call("news", {}, second, Signing::proper, 0, &server).success());
        // One row after two registrations: the same key finds its existing device again. The empty
        // description sent the second time must not replace the one stored the first time.
        const QJsonArray devices = *server.storedRows("devices");
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.first().toObject().value("device").toString(), CatalogueServer::deviceRef(key));
        QCOMPARE(devices.first().toObject().value("specification").toString(), QString("name: Debian \n"));
    }

    // Registers on a database file, then searches the raw bytes of that file for the token and the
    // key. The session still has to work after a restart, so what the file does hold must be
    // enough to recognise the token.
    void credentialsAreNotStoredInTheClear() {
        QTemporaryDir dir;
        const QString path = dir.filePath("catalogue.sqlite");
        const QString key = "device-key-in-file-7f3a";
        QString token;
        {
            // The inner scope destroys this server before the file is read and before a second
            // server opens it.
            CatalogueServer server;
            server.setDatabasePath(path);
            QVERIFY(server.start(0));
            token = registerDevice(key, &server);
            QVERIFY(!token.isEmpty());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.contains(token.toUtf8()));
        QVERIFY(!bytes.contains(key.toUtf8()));
        // The session survives a restart on the same file.
        CatalogueServer restarted;
        // The path has to be set before start, as with the first server, so that this one comes up
        // on the existing file.
        restarted.setDatabasePath(path);
        QVERIFY(restarted.start(0));
        QVERIFY(call("news", {}, token, Signing::proper, 0, &restarted).success());
    }

    // The totals are those of the demo seed. 48 items at 20 a page give 20, 20 and 8; at 16 they
    // give three full pages, where a full last page must still end the list. 80 at 7 a page give
    // eleven full pages and one of 3. The 12 items of "my" fit on a single page.
    void paging_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<Fields>("selector");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("expectedTotal");
        QTest::newRow("our, 20 a page") << "proxies" << Fields{{"type", "our"}} << 20 << 48;
        QTest::newRow("our, 16 a page (exact pages)") << "proxies" << Fields{{"type", "our"}} << 16 << 48;
        QTest::newRow("my") << "proxies" << Fields{{"type", "my"}} << 20 << 12;
        QTest::newRow("v2ray by score") << "v2ray" << Fields{{"sort", "score"}} << 20 << 80;
        QTest::newRow("v2ray by time, 7 a page") << "v2ray" << Fields{{"sort", "time"}} << 7 << 80;
    }
    void paging() {
        QFETCH(QString, endpoint);
        QFETCH(Fields, selector);
        QFETCH(int, perPage);
        QFETCH(int, expectedTotal);
        const QJsonArray all = allPages(endpoint, selector, perPage);
        // A failed check inside allPages doesn't leave this function, so without this the test
        // would go on with a partial list and report misleading errors after the real one.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(all.size(), expectedTotal);
        QSet<qint64> ids;
        // A sort that isn't the same from one page to the next would repeat some items and drop
        // others while the count stayed right. Comparing the number of distinct ids with the
        // number of items catches that.
        for (const QJsonValue &item : all)
            ids.insert(item.toObject().value("id").toInteger());
        QCOMPARE(ids.size(), all.size()); // each item exactly once

        // A page past the end is empty and ends paging.
        Fields past = selector;
        // Page 99 at 20 a page starts after 1960 items, far beyond the largest total of 80. It
        // must be a normal, empty answer and not an error.
        past << QPair<QString, QString>{"page", "99"} << QPair<QString, QString>{"per_page", "20"};
        const QJsonObject data = authed(endpoint, past).data().toObject();
        QVERIFY(data.value("items").toArray().isEmpty());
        QCOMPARE(data.value("has_more"), QJsonValue(false));

        // The first selector field is the sort key for v2ray and the list kind for proxies. "our"
        // and "my" match neither branch, so no order is checked for them.
        if (selector.first().second == "score") {
            // A null percent reads as 0 here, so profiles without a score have to come after those
            // with a positive one.
            for (qsizetype i = 1; i < all.size(); ++i)
                QVERIFY(all[i - 1].toObject().value("percent").toDouble() >=
                        all[i].toObject().value("percent").toDouble());
        } else if (selector.first().second == "time") {
            bool seenNull = false;
            QDateTime previous;
            for (const QJsonValue &item : all) {
                const QJsonValue created = item.toObject().value("created_at");
                if (created.isNull()) {
                    seenNull = true;
                    continue;
                }
                QVERIFY2(!seenNull, "profiles without a date come last");
                // Accepts a date with a space between day and time as well as the ISO form with
                // "T", since the ISO parser is given the "T" form either way.
                QDateTime when =
                    QDateTime::fromString(created.toString().replace(' ', 'T'), Qt::ISODateWithMs);
                // A text without a zone parses as local time. It is relabelled as UTC without
                // moving the clock reading, so dates with and without a zone compare on one scale
                // and the result doesn't depend on the machine's time zone.
                if (when.timeSpec() == Qt::LocalTime)
                    when.setTimeSpec(Qt::UTC);
                QVERIFY(when.isValid());
                // The previous date is invalid until the first dated item has been seen. Equal
                // dates are allowed.
                QVERIFY(!previous.isValid() || previous >= when);
                previous = when;
            }
        }
    }

    void demoProxiesHaveTheRecordShape() {
        const QList<quint16> reachableList = m_server->reachablePorts();
        const QList<quint16> unreachableList = m_server->unreachablePorts();
        const QSet<quint16> reachable(reachableList.begin(), reachableList.end());
        const QSet<quint16> unreachable(unreachableList.begin(), unreachableList.end());
        QVERIFY(!reachable.isEmpty() && !unreachable.isEmpty());
        QSet<quint16> usedPorts;
        QSet<int> percents;
        // These record which variants turned up across both lists. They are checked after the
        // loops, because the seed as a whole must contain them, not each record.
        bool undated = false, numericPort = false, textPort = false;
        for (const QString kind : {"our", "my"}) {
            for (const QJsonValue &value : allPages("proxies", {{"type", kind}}, 20)) {
                const QJsonObject p = value.toObject();
                QVERIFY(p.value("id").isDouble());
                QCOMPARE(p.value("address").toString(), QString("127.0.0.1"));
                QVERIFY(p.value("secret").isString() && !p.value("secret").toString().isEmpty());
                QVERIFY(p.value("generation").isString());
                QVERIFY(p.value("percent").isDouble());
                percents.insert(p.value("percent").toInt());
                numericPort |= p.value("port").isDouble();
                textPort |= p.value("port").isString();
                // The port may be a JSON number or a JSON string. Going through a variant converts
                // both, whereas asking the JSON value for an integer would give 0 for a string.
                usedPorts.insert(quint16(p.value("port").toVariant().toUInt()));
                // A proxy without a date lacks the key altogether; the v2ray test looks for a null
                // date instead.
                undated |= !p.contains("created_at");
            }
        }
        QVERIFY(percents.contains(0) && percents.contains(100));
        QVERIFY(undated && numericPort && textPort);
        QVERIFY(usedPorts.intersects(reachable) && usedPorts.intersects(unreachable));
        // Each port must belong to one of the server's two lists, so a demo record can't point at
        // some unrelated service on this machine.
        QVERIFY((usedPorts - reachable - unreachable).isEmpty());

        // A reachable port accepts a TCP connection; an unreachable one refuses it.
        QTcpSocket open;
        open.connectToHost(QHostAddress::LocalHost, *reachable.begin());
        QVERIFY(open.waitForConnected(5000));
        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, *unreachable.begin());
        QVERIFY(!refused.waitForConnected(5000));
        // The error kind matters: a timeout would also fail to connect, but clients would then
        // wait for it instead of seeing an immediate refusal.
        QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);

        // This list isn't paged: its data is the array itself, with no items or has_more around
        // it.
        const QJsonArray rewarded = authed("proxies/rewarded").data().toArray();
        QVERIFY(!rewarded.isEmpty());
        for (const QJsonValue &p : rewarded)
            QVERIFY(p.toObject().value("generation").isString());
    }

    void largeSeedGrowsOnlyTheCommunityList() {
        QVERIFY(admin("seed", {{"name", "large"}}).success());
        const QJsonArray community = allPages("proxies", {{"type", "our"}}, 100);
        const int mine = int(allPages("proxies", {{"type", "my"}}, 100).size());
        // The demo seed is put back before any comparison. The comparisons return on failure, and
        // the large seed would then stay loaded and break the tests that count demo items.
        QVERIFY(admin("seed", {{"name", "demo"}}).success());
        QCOMPARE(community.size(), 1000);
        QCOMPARE(mine, 12);
        QSet<qint64> ids;
        for (const QJsonValue &item : community)
            ids.insert(item.toObject().value("id").toInteger());
        QCOMPARE(ids.size(), community.size());
        QCOMPARE(allPages("proxies", {{"type", "our"}}, 20).size(), 48);
    }

    // Gathers what the demo profiles contain and compares at the end. The set of schemes must
    // match exactly, so a new scheme in the seed needs an entry here as well as a missing one
    // failing.
    void demoV2rayCoversEverySchemeAndCountryForm() {
        QSet<QString> schemes;
        bool undated = false, nullPercent = false, fraction = false, flagHint = false, noHint = false;
        for (const QJsonValue &value : allPages("v2ray", {{"sort", "time"}}, 50)) {
            const QJsonObject c = value.toObject();
            const QString link = c.value("link").toString();
            QVERIFY(!link.trimmed().isEmpty());
            if (link.startsWith('{')) {
                QVERIFY(QJsonDocument::fromJson(link.toUtf8()).isObject());
                schemes.insert("json");
            } else {
                schemes.insert(link.left(link.indexOf("://")));
            }
            undated |= c.value("created_at").isNull();
            nullPercent |= c.value("percent").isNull();
            // True when a percent has a fractional part, such as 87.5. A null reads as 0 and
            // doesn't count.
            fraction |= c.value("percent").toDouble() != std::trunc(c.value("percent").toDouble());
            const QString hint = c.value("country").toString();
            // A flag emoji is two regional indicator symbols, each outside the basic plane and so
            // a surrogate pair in UTF-16, which makes four code units that begin with a high
            // surrogate.
            flagHint |= hint.size() == 4 && hint.at(0).isHighSurrogate();
            noHint |= !c.value("country").isString();
        }
        const QSet<QString> expected{"vmess",     "vless", "trojan", "ss",        "ssr",
                                     "hysteria2", "hy2",   "tuic",   "wireguard", "json"};
        QCOMPARE(schemes, expected);
        QVERIFY(undated && nullPercent && fraction && flagHint && noHint);
    }

    // Every link the demo catalogue hands out reads back as it was meant: the app's readers
    // find the demo server in it, every escape decodes and encodes back to the same text,
    // and no parameter or name carries a stray copy of the server's address (what a
    // template marker filled in place of an escape such as "%2F" leaves behind).
    void demoLinksParseAndRoundTrip() {
        const QString host = QStringLiteral("127.0.0.1");
        const QList<quint16> reachableList = m_server->reachablePorts();
        const QList<quint16> unreachableList = m_server->unreachablePorts();
        // Held as text because the parsed links give their port as a string.
        QSet<QString> ports;
        for (quint16 port : reachableList + unreachableList)
            ports.insert(QString::number(port));

        const QJsonArray configs = allPages("v2ray", {{"sort", "time"}}, 50);
        QCOMPARE(configs.size(), 80);
        for (const QJsonValue &value : configs) {
            const QString link = value.toObject().value("link").toString();
            const QByteArray shown = link.toUtf8();
            const char *where = shown.constData();
            const V2rayLink parsed = V2rayLink::parse(link);
            if (V2rayLink::looksLikeJson(link)) {
                const QJsonDocument doc = QJsonDocument::fromJson(link.toUtf8());
                QVERIFY2(doc.isObject(), where);
                // Serialising again must give the identical text. That holds only for JSON that is
                // already compact and has its keys in the sorted order QJsonObject writes.
                QCOMPARE(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)), link);
                if (parsed.scheme != QLatin1String("json")) { // a routing-only configuration names no server
                    QVERIFY2(V2rayLink::tryParse(link).has_value(), where);
                    QCOMPARE(parsed.host, host);
                    QVERIFY2(ports.contains(parsed.port), where);
                }
                continue;
            }

            const QString scheme = V2rayLink::schemeOf(link).value_or(QString());
            const QString rest = link.mid(link.indexOf(QLatin1String("://")) + 3);
            if (scheme == QLatin1String("ssr")) {
                // ShadowsocksR: the whole profile is one URL-safe Base64 text.
                const QString plain = QString::fromUtf8(
                    QByteArray::fromBase64(rest.toLatin1(), QByteArray::Base64UrlEncoding |
                                                                QByteArray::AbortOnBase64DecodingErrors));
                QVERIFY2(plain.startsWith(host + QLatin1Char(':')), where);
                QVERIFY2(ports.contains(plain.section(QLatin1Char(':'), 1, 1)), where);
                continue;
            }
            // The strict reader must succeed for exactly the schemes the app knows. The lenient
            // one still has to find host and port for the others, which the next two checks cover.
            QCOMPARE(V2rayLink::tryParse(link).has_value(), V2rayLink::knownSchemes().contains(scheme));
            QCOMPARE(parsed.host, host);
            QVERIFY2(ports.contains(parsed.port), where);

            // The name is cut off first, so that a "?" or "&" inside it isn't mistaken for part of
            // the query.
            const qsizetype hash = rest.indexOf(QLatin1Char('#'));
            const QString beforeName = hash < 0 ? rest : rest.left(hash);
            QStringList pieces; // percent-encoded query values and the name
            if (hash >= 0)
                pieces << rest.mid(hash + 1);
            const qsizetype question = beforeName.indexOf(QLatin1Char('?'));
            if (question >= 0) {
                for (const QString &pair :
                     beforeName.mid(question + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts))
                    pieces << pair.section(QLatin1Char('='), 1);
            }
            for (const QString &piece : pieces) {
                const QString decoded = QUrl::fromPercentEncoding(piece.toUtf8());
                // Decoding and encoding must give back the same text. "%2Fws" becomes "/ws" and
                // then "%2Fws" again, while a bare "/ws" or a lowercase "%2fws" would come back
                // different and fail.
                QCOMPARE(QString::fromLatin1(QUrl::toPercentEncoding(decoded)), piece);
                QVERIFY2(!decoded.contains(host), where);
            }
        }

        // Proxies: the link the app builds reads back to the same server, port and secret.
        for (const QString kind : {"our", "my"}) {
            for (const QJsonValue &value : allPages("proxies", {{"type", kind}}, 20)) {
                Proxy proxy;
                try {
                    // Conversion may throw on a record it can't use. Catching it here lets the
                    // failure message show the record instead of an unnamed exception.
                    proxy = Proxy::fromMap(value.toObject());
                } catch (...) {
                    QFAIL(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).constData());
                }
                const QString link = proxy.tgLink();
                const auto read = SubmitProxyForm::_parseLink(link);
                QVERIFY2(read.has_value(), qPrintable(link));
                QCOMPARE(read->server, proxy.address);
                QCOMPARE(read->port, proxy.port);
                // The secret isn't compared by itself: rebuilding the link from the values read
                // back and getting the same text covers it, whatever form the reader returns it
                // in.
                QCOMPARE(tgProxyLink(read->server, read->port, read->secret), link);
            }
        }
    }

    void newsPromotionsAndImages() {
        const QJsonArray news = authed("news").data().toArray();
        QVERIFY(!news.isEmpty());
        bool withLink = false, withoutLink = false;
        for (const QJsonValue &v : news) {
            const QJsonObject n = v.toObject();
            QVERIFY(n.value("id").isDouble() && n.value("title").isString() &&
                    n.value("content").isString() && n.value("inline").isBool() &&
                    n.value("link").isString());
            (n.value("link").toString().isEmpty() ? withoutLink : withLink) = true;
        }
        QVERIFY(withLink && withoutLink);

        const QJsonArray ads = authed("ads").data().toArray();
        QSet<QString> types;
        QString image;
        for (const QJsonValue &v : ads) {
            const QJsonObject a = v.toObject();
            QVERIFY(a.value("id").isDouble() && a.value("type").isString() && a.value("image").isString() &&
                    a.value("inline").isBool() && a.value("des").isString() && a.value("link").isString());
            types.insert(a.value("type").toString());
            // Keeps the first non-empty image address, which is then fetched as a plain GET with
            // no signature or token, the way an image loader would ask for it.
            if (image.isEmpty())
                image = a.value("image").toString();
        }
        QVERIFY(types.contains("home") && types.contains("popup"));
        QVERIFY(image.startsWith(m_server->baseUrl()));
        const Answer png = finish(m_nam.get(QNetworkRequest(QUrl(image))));
        QCOMPARE(png.status, 200);
        QVERIFY(!QImage::fromData(png.body, "PNG").isNull());
    }

    void encryptedPayloads_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<Fields>("fields");
        QTest::newRow("proxies") << "proxies" << Fields{{"type", "our"}, {"page", "2"}, {"per_page", "20"}};
        QTest::newRow("v2ray") << "v2ray" << Fields{{"page", "1"}, {"per_page", "20"}, {"sort", "score"}};
        QTest::newRow("rewarded") << "proxies/rewarded" << Fields{};
    }
    // Fetches the same data twice, first in the open and then sealed, and requires the opened text
    // to equal the open answer. The order matters: init has switched sealing off for this row, so
    // the first answer is the plain one.
    void encryptedPayloads() {
        QFETCH(QString, endpoint);
        QFETCH(Fields, fields);
        const QJsonValue plain = authed(endpoint, fields).data();
        m_server->setEncryptPayloads(true);
        const QJsonObject sealed = authed(endpoint, fields).data().toObject();
        QCOMPARE(sealed.keys(), QStringList{"encrypted"});
        const QByteArray text = sealed.value("encrypted").toString().toLatin1();
        const auto opened = openSealed(payloadKey(), text);
        QVERIFY(opened);
        const QJsonDocument doc = QJsonDocument::fromJson(*opened);
        // The paged endpoints return an object and the rewarded list an array, so the decrypted
        // document is turned into a value of the matching kind before comparing.
        QCOMPARE(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), plain);
        // Sealed for the payload path only.
        QVERIFY(!openSealed(QByteArray::fromHex(BuildSettings::domainKeyHex()), text));
    }

    // Uses its own server so that the number of stored votes is exact and the demo devices start
    // without any.
    void votes() {
        CatalogueServer server;
        QVERIFY(server.start(0));
        QVERIFY(server.loadDemoSeed());
        const QString alice = registerDevice("alice", &server);
        const QString bob = registerDevice("bob", &server);
        const auto vote = [&](const QString &token, const QString &id, const QString &type,
                              const QString &v) {
            return call("votes", {{"id", id}, {"type", type}, {"vote", v}}, token, Signing::proper, 0,
                        &server);
        };
        const QString proxyId = "5000"; // first demo proxy
        const QString v2rayId = "9000";

        QVERIFY(vote(alice, proxyId, "our", "plus").success());
        const Answer again = vote(alice, proxyId, "our", "minus");
        QCOMPARE(again.code(), QString("duplicate_vote"));
        // "my" and "our" list the same proxies: still the same profile.
        QCOMPARE(vote(alice, proxyId, "my", "plus").code(), QString("duplicate_vote"));
        QVERIFY(vote(bob, proxyId, "our", "minus").success());
        QVERIFY(vote(alice, v2rayId, "v2ray", "plus").success());
        // The first refusal is for an id that isn't in the v2ray list. In the second, alice has
        // already voted on this profile, yet the code is invalid_request: the vote value is
        // checked before the duplicate.
        QCOMPARE(vote(alice, "1", "v2ray", "plus").code(), QString("not_found"));
        QCOMPARE(vote(alice, v2rayId, "v2ray", "up").code(), QString("invalid_request"));

        // Three of the seven calls were accepted: two on the proxy, by different devices, and one
        // on the v2ray profile. Alice's first row still says plus, so her later minus neither
        // added a row nor changed this one.
        const QJsonArray stored = *server.storedRows("votes");
        QCOMPARE(stored.size(), 3);
        const QJsonObject first = stored.first().toObject();
        QCOMPARE(first.value("device").toString(), CatalogueServer::deviceRef("alice"));
        QCOMPARE(first.value("profile_id").toInteger(), qint64(5000));
        QCOMPARE(first.value("vote").toString(), QString("plus"));
    }

    void storedRequests_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("logs") << "logs" << Fields{{"log", "launch"}, {"id", "5003"}} << "logs"
                              << QJsonObject{{"log", "launch"}, {"object_id", "5003"}};
        QTest::newRow("v2ray/log") << "v2ray/log" << Fields{{"id", "9004"}, {"action", "qr"}} << "v2ray_logs"
                                   << QJsonObject{{"config_id", "9004"}, {"action", "qr"}};
        // The advert id is expected as a JSON number, while the ids in the two rows above are
        // expected as text. QJsonValue compares type as well as value, so the difference counts.
        QTest::newRow("ads/impression")
            << "ads/impression" << Fields{{"ads_id", "21"}} << "impressions" << QJsonObject{{"ads_id", 21}};
        QTest::newRow("feedback, no contact")
            << "feedback" << Fields{{"feed", "Works well"}, {"email", ""}} << "feedback"
            << QJsonObject{{"feed", "Works well"}, {"email", ""}};
        QTest::newRow("proxies/submit") << "proxies/submit"
                                        << Fields{{"address", "proxy.example.org"},
                                                  {"secret", "ee00"},
                                                  {"port", "443"},
                                                  {"email", "a@b.c"},
                                                  {"telegram_id", "@me"}}
                                        << "submissions"
                                        << QJsonObject{{"address", "proxy.example.org"},
                                                       {"secret", "ee00"},
                                                       {"port", "443"},
                                                       {"email", "a@b.c"},
                                                       {"telegram_id", "@me"}};
    }
    // The answer to a stored request has no data key at all. Only the listed columns are compared,
    // so the table may hold others, and the device column must carry the reference and not the key
    // itself.
    void storedRequests() {
        QFETCH(QString, endpoint);
        QFETCH(Fields, fields);
        QFETCH(QString, table);
        QFETCH(QJsonObject, expected);
        const Answer a = authed(endpoint, fields);
        QVERIFY2(a.success(), a.body.constData());
        QVERIFY(!a.json.contains("data"));
        const QJsonObject row = rows(table).last().toObject();
        QCOMPARE(row.value("device").toString(), CatalogueServer::deviceRef(m_deviceKey));
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(row.value(it.key()), it.value());
    }

    void invalidRequests_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("unknown list kind")
            << "proxies" << Fields{{"type", "mine"}, {"page", "1"}, {"per_page", "20"}} << 400
            << "invalid_request";
        QTest::newRow("page 0") << "proxies" << Fields{{"type", "our"}, {"page", "0"}, {"per_page", "20"}}
                                << 400 << "invalid_request";
        // Begins with a valid number, so a reader that stopped at the first non-digit would accept
        // it as page 1.
        QTest::newRow("page not a number")
            << "v2ray" << Fields{{"page", "1; DROP TABLE v2ray"}, {"per_page", "20"}, {"sort", "time"}} << 400
            << "invalid_request";
        // A number parser that ignores surrounding white space would accept this. The whole value
        // has to be digits.
        QTest::newRow("page with a trailing newline")
            << "v2ray" << Fields{{"page", "1\n"}, {"per_page", "20"}, {"sort", "time"}} << 400
            << "invalid_request";
        QTest::newRow("per_page too large")
            << "v2ray" << Fields{{"page", "1"}, {"per_page", "500"}, {"sort", "time"}} << 400
            << "invalid_request";
        QTest::newRow("sort by ping")
            << "v2ray" << Fields{{"page", "1"}, {"per_page", "20"}, {"sort", "ping"}} << 400
            << "invalid_request";
        QTest::newRow("submit without port")
            << "proxies/submit" << Fields{{"address", "h"}, {"port", "x"}} << 400 << "invalid_request";
        // Spaces alone count as empty.
        QTest::newRow("empty feedback")
            << "feedback" << Fields{{"feed", "  "}, {"email", ""}} << 400 << "invalid_request";
        QTest::newRow("unknown endpoint") << "proxies/delete" << Fields{} << 404 << "not_found";
    }
    // Each request has a valid signature and token, so the refusal comes from the fields or the
    // endpoint name and not from an earlier check.
    void invalidRequests() {
        QFETCH(QString, endpoint);
        QFETCH(Fields, fields);
        QFETCH(int, status);
        QFETCH(QString, code);
        const Answer a = authed(endpoint, fields);
        QCOMPARE(a.status, status);
        QVERIFY(!a.success());
        QCOMPARE(a.code(), code);
    }

    void updateStates_data() {
        QTest::addColumn<CatalogueServer::UpdateState>("state");
        QTest::addColumn<bool>("hasUpdate");
        QTest::addColumn<bool>("forceUpdate");
        QTest::newRow("none") << CatalogueServer::UpdateState::none << false << false;
        QTest::newRow("optional") << CatalogueServer::UpdateState::optional << true << false;
        QTest::newRow("forced") << CatalogueServer::UpdateState::forced << true << true;
    }
    void updateStates() {
        QFETCH(CatalogueServer::UpdateState, state);
        QFETCH(bool, hasUpdate);
        QFETCH(bool, forceUpdate);
        const auto previous = m_server->updateState();
        m_server->setUpdateState(state);
        const QJsonObject data = authed("version", {{"version", "0.1.0"}}).data().toObject();
        // Restored before the first comparison, because a failing comparison returns at once and
        // would leave the state set for later tests.
        m_server->setUpdateState(previous);
        QCOMPARE(data.value("hasUpdate"), QJsonValue(hasUpdate));
        QCOMPARE(data.value("forceUpdate"), QJsonValue(forceUpdate));
        QVERIFY(data.value("text").isString() && data.value("persiantext").isString());
        QCOMPARE(data.value("text").toString().isEmpty(), !hasUpdate);
    }

    void domainFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("static") << "static/domain.txt";
        QTest::newRow("raw") << "raw/domain.txt";
    }
    void domainFiles() {
        QFETCH(QString, path);
        // Reads the published file as a client would: fetch, strip line breaks, Base64-decode and
        // decrypt with the domain key. An empty result covers both a status other than 200 and a
        // text that doesn't decrypt.
        const auto fetchTarget = [&]() -> std::optional<QString> {
            const Answer a = finish(m_nam.get(QNetworkRequest(QUrl(m_server->baseUrl() + path))));
            if (a.status != 200)
                return std::nullopt;
            QByteArray body = a.body;
            body.replace('\n', "").replace('\r', "");
            const auto plain = openSealed(QByteArray::fromHex(BuildSettings::domainKeyHex()), body.trimmed());
            return plain ? std::optional<QString>(QString::fromUtf8(*plain)) : std::nullopt;
        };
        QCOMPARE(fetchTarget(), std::optional<QString>(m_server->baseUrl()));
        QVERIFY(m_server->setDomainFileTarget("http://127.0.0.7:4567/"));
        QCOMPARE(fetchTarget(), std::optional<QString>("http://127.0.0.7:4567/"));
        // An address outside this machine is refused. An empty target is accepted and takes the
        // file away, so the next fetch gets 404.
        QVERIFY(!m_server->setDomainFileTarget("https://example.com/"));
        QVERIFY(m_server->setDomainFileTarget(""));
        QCOMPARE(fetchTarget(), std::nullopt); // 404
        // Puts back the default checked at the start, which the next data row expects to find
        // again.
        QVERIFY(m_server->setDomainFileTarget(m_server->baseUrl()));
    }

    void fallbackLists() {
        QVERIFY(m_server->setFallbackDomains({"http://127.0.0.2:1/", "http://localhost:2/"}));
        // Refused because it isn't a loopback address. The loop below still finds the two earlier
        // entries, so a refused list must leave the published one alone.
        QVERIFY(!m_server->setFallbackDomains({"http://10.0.0.1/"}));
        for (const QString path : {"static/domains.json", "raw/domains.json"}) {
            const Answer a = finish(m_nam.get(QNetworkRequest(QUrl(m_server->baseUrl() + path))));
            QCOMPARE(QJsonDocument::fromJson(a.body).array(),
                     QJsonArray({"http://127.0.0.2:1/", "http://localhost:2/"}));
        }
        QVERIFY(m_server->setFallbackDomains({m_server->baseUrl()}));
    }

    void bindsToLoopbackOnly_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("starts");
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("127.0.0.2") << "127.0.0.2" << true;
        QTest::newRow("any") << "0.0.0.0" << false;
        QTest::newRow("private network") << "192.168.1.10" << false;
        QTest::newRow("IPv6 any") << "::" << false;
    }
    void bindsToLoopbackOnly() {
        QFETCH(QString, address);
        QFETCH(bool, starts);
        CatalogueServer server;
        QCOMPARE(server.start(0, QHostAddress(address)), starts);
        // The server was started on port 0, so port() must report the one really in use. The
        // trailing slash is part of the format: callers append their paths directly.
        if (starts)
            QCOMPARE(server.baseUrl(), QString("http://%1:%2/").arg(address).arg(server.port()));
    }

    // Faults are switched over the admin endpoint, as another process would.
    void faults_data() {
        QTest::addColumn<Fields>("fault");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("status 503") << Fields{{"kind", "status"}, {"status", "503"}} << "api/news" << 503
                                    << "code:server_error";
        QTest::newRow("status 401") << Fields{{"kind", "status"}, {"status", "401"}} << "api/news" << 401
                                    << "code:invalid_token";
        QTest::newRow("status with code")
            << Fields{{"kind", "status"}, {"status", "409"}, {"code", "duplicate_vote"}} << "api/votes" << 409
            << "code:duplicate_vote";
        QTest::newRow("non-JSON body") << Fields{{"kind", "non_json"}} << "api/news" << 200 << "not json";
        QTest::newRow("undecryptable payload")
            << Fields{{"kind", "undecryptable"}} << "api/proxies" << 200 << "undecryptable";
        // No HTTP response arrives here, so the expected status is 0 and the error field of the
        // answer carries the result.
        QTest::newRow("dropped connection")
            << Fields{{"kind", "close"}} << "api/ping" << 0 << "network error";
        QTest::newRow("every path") << Fields{{"kind", "status"}, {"status", "500"}} << "*" << 500
                                    << "code:server_error";
        QTest::newRow("domain file, wrong status") << Fields{{"kind", "status"}, {"status", "404"}}
                                                   << "static/domain.txt" << 404 << "code:server_error";
    }
    // Switches the fault on, probes the path it applies to and checks what a client would see.
    // Afterwards it clears the fault and makes a normal call, which also shows that clearing works
    // while the "*" rule is active.
    void faults() {
        QFETCH(Fields, fault);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        Fields form = fault;
        form << QPair<QString, QString>{"endpoint", path};
        QVERIFY(admin("fault", form).success());
        const QString target = path == "*" ? "api/news" : path;
        // call adds "api/" itself, so the prefix is cut off here: "api/news" is passed as "news".
        // Paths outside the API, such as the domain file, are plain GETs. The list fields are sent
        // to every endpoint, whether it reads them or not.
        const Answer a =
            target.startsWith("api/")
                ? call(target.mid(4), {{"type", "our"}, {"page", "1"}, {"per_page", "20"}}, m_token)
                : finish(m_nam.get(QNetworkRequest(QUrl(m_server->baseUrl() + target))));
        QCOMPARE(a.status, status);
        if (outcome.startsWith("code:")) {
            QCOMPARE(a.code(), outcome.mid(5));
        } else if (outcome == "not json") {
            QVERIFY(QJsonDocument::fromJson(a.body).isNull());
        } else if (outcome == "undecryptable") {
            QVERIFY(a.success());
            const QByteArray sealed = a.data().toObject().value("encrypted").toString().toLatin1();
            // Without this check a missing payload would also fail to open, and the test would
            // pass for the wrong reason.
            QVERIFY(!sealed.isEmpty());
            QVERIFY(!openSealed(payloadKey(), sealed));
        } else if (outcome == "network error") {
            QVERIFY(a.error != QNetworkReply::NoError);
        }
        // Admin requests are never faulted, and clearing restores normal answers.
        QVERIFY(admin("faults/clear", {}).success());
        const Answer normal = call("news", {}, m_token);
        QVERIFY(normal.success());
    }

    // A count of 1 uses the rule up on the first request, so the second is answered normally
    // without any clearing.
    void faultLimitedToFirstRequests() {
        QVERIFY(
            admin("fault", {{"endpoint", "api/news"}, {"kind", "status"}, {"status", "500"}, {"times", "1"}})
                .success());
        QCOMPARE(authed("news").status, 500);
        QVERIFY(authed("news").success());
    }

    void delayedRequestIsHeldThenAnsweredNormally() {
        // A long delay holds the answer while other requests are served...
        m_server->setFault("api/news", {CatalogueServer::Fault::Kind::delay, 60000});
        // Signed and sent by hand because call waits for its reply, and this one has to stay open
        // while another request is made.
        Fields fields{{"var", "1"}, {"platform", "linux"}, {"rnd", "YYYYYY"}};
        const QByteArray ts = QByteArray::number(QDateTime::currentSecsSinceEpoch());
        QNetworkRequest held = request("api/news");
        held.setRawHeader("X-Signature", signatureOf(fields, ts, BuildSettings::signingKey()));
        held.setRawHeader("X-Timestamp", ts);
        held.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        QNetworkReply *slow = m_nam.post(held, formBody(fields));
        // The ping must be answered while the first request is still held. The 60 s delay is far
        // longer than the 10 s finish waits at most, so the held reply can't have completed in the
        // meantime.
        QVERIFY(finish(m_nam.post(request("api/ping"), "var=1")).success());
        QVERIFY(!slow->isFinished());
        slow->abort();
        slow->deleteLater();
        // ...and once it has passed the request is handled as usual.
        m_server->setFault("api/news", {CatalogueServer::Fault::Kind::delay, 1});
        const Answer delayed = authed("news");
        QVERIFY(delayed.success());
        QVERIFY(delayed.data().isArray());
    }

    void endlessBodyNeverFinishes() {
        m_server->setFault("api/proxies", {CatalogueServer::Fault::Kind::endless});
        // Sent without signature or token and still answered with 200, so the fault takes effect
        // before those checks.
        QNetworkReply *reply = m_nam.post(request("api/proxies"), "type=our");
        QSignalSpy started(reply, &QNetworkReply::readyRead);
        QVERIFY(started.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(!reply->isFinished());
        // The body never ends by itself, so the reply has to be aborted before it is released.
        reply->abort();
        reply->deleteLater();
    }

    void parseFault_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("number"); // delay or status
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("times");
        using K = CatalogueServer::Fault::Kind;
        QTest::newRow("delay") << "api/proxies=delay:1500" << true << "api/proxies" << int(K::delay) << 1500
                               << "" << -1;
        // The leading slash is dropped from the endpoint, and "@1" becomes the count. Rules
        // without "@" give a count of -1.
        QTest::newRow("status with code, once")
            << "/api/proxies=status:401:invalid_token@1" << true << "api/proxies" << int(K::status) << 401
            << "invalid_token" << 1;
        QTest::newRow("non-JSON") << "api/news=non_json" << true << "api/news" << int(K::nonJson) << 0 << ""
                                  << -1;
        QTest::newRow("every path") << "*=endless@3" << true << "*" << int(K::endless) << 0 << "" << 3;
        // For this and the other invalid rows only the first two columns matter; the test returns
        // before it reads the rest.
        QTest::newRow("unknown kind") << "api/news=explode" << false << "" << 0 << 0 << "" << 0;
        QTest::newRow("status out of range") << "api/news=status:99" << false << "" << 0 << 0 << "" << 0;
        QTest::newRow("delay without time") << "api/news=delay" << false << "" << 0 << 0 << "" << 0;
        QTest::newRow("no endpoint") << "=close" << false << "" << 0 << 0 << "" << 0;
        QTest::newRow("zero times") << "api/news=close@0" << false << "" << 0 << 0 << "" << 0;
    }
    void parseFault() {
        QFETCH(QString, rule);
        QFETCH(bool, valid);
        const auto parsed = CatalogueServer::parseFault(rule);
        QCOMPARE(parsed.has_value(), valid);
        if (!valid)
            return;
        QFETCH(QString, endpoint);
        QFETCH(int, kind);
        QFETCH(int, number);
        QFETCH(QString, code);
        QFETCH(int, times);
        QCOMPARE(parsed->first, endpoint);
        QCOMPARE(int(parsed->second.kind), kind);
        // The number column holds milliseconds or a status, depending on the kind. Other kinds
        // carry 0 there, which isn't compared.
        if (parsed->second.kind == CatalogueServer::Fault::Kind::delay)
            QCOMPARE(parsed->second.delayMs, number);
        if (parsed->second.kind == CatalogueServer::Fault::Kind::status)
            QCOMPARE(parsed->second.status, number);
        QCOMPARE(parsed->second.code, code);
        QCOMPARE(parsed->second.times, times);
    }

    void requestLogHoldsNoSecrets() {
        QStringList lines;
        auto connection = connect(m_server, &CatalogueServer::requestLogged, this,
                                  [&](const QString &line) { lines << line; });
        const Answer a = authed("feedback", {{"feed", "secret-feed-text"}, {"email", ""}});
        // Disconnected before any check can return, because the lambda writes to a local list that
        // is gone once this function ends. It also keeps the count at the single request made in
        // between.
        disconnect(connection);
        QVERIFY(a.success());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith("POST /api/feedback 200 "));
        QVERIFY(!lines.first().contains(m_token));
        QVERIFY(!lines.first().contains("secret-feed-text"));
    }
};

// The class is declared in a source file, so the moc output for its Q_OBJECT has to be included at
// the end, after the class is complete.
QTEST_MAIN(TestCatalogueServer)
#include "tst_catalogue_server.moc"

// Every service endpoint: the request it sends and how it reads (or absorbs) the answer,
// with the small records Update, News and Ads.
#include "build_settings.h"
#include "catalogue/errors.h"
#include "catalogue/proxy.h"
#include "client/http_connection.h"
#include "client/pages.h"
#include "client/static.h"
#include "client_fixture.h"
#include "sealing.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QtTest>

namespace {

using Fields = QList<QPair<QString, QString>>;

// Drops the result so that tasks of different types fit the single std::function type in
// EndpointCase. The task is taken by value, so this coroutine's frame owns it for as long as the
// awaited request is suspended; a failure inside it still reaches the caller through co_await.
template <typename T> QCoro::Task<> discard(QCoro::Task<T> task) {
    co_await std::move(task);
}

// One row of the request table: how to start a call, and the path and form fields the server must
// then have received. The fields are a list of pairs rather than a map because their order is
// compared too.
struct EndpointCase {
    const char *name;
    // Started by the test, not when the table is built, so httpConnection::con() is looked up
    // after the fixture for that row has been set up.
    std::function<QCoro::Task<>()> call;
    QByteArray path;
    // Just the endpoint's own fields. The common var, platform and rnd are appended by requests(),
    // so they must not be listed here.
    Fields fields;
};

const QList<EndpointCase> &endpointCases() {
    // Built on the first call instead of during static initialisation, so
    // BuildSettings::appVersion() is not run before main. The list then lives until exit, which
    // lets requests() hold a reference into it.
    static const QList<EndpointCase> cases{
        {"checkUpdate",
         [] { return discard(httpConnection::con()->checkUpdate()); },
         "/api/version",
         {{"version", BuildSettings::appVersion()}}},
        {"loadNews", [] { return discard(httpConnection::con()->loadNews()); }, "/api/news", {}},
        {"loadAds", [] { return discard(httpConnection::con()->loadAds()); }, "/api/ads", {}},
        {"AdsState",
         [] { return discard(httpConnection::con()->AdsState(12)); },
         "/api/ads/impression",
         {{"ads_id", "12"}}},
        {"fetchRewardedProxy",
         [] { return discard(httpConnection::con()->fetchRewardedProxy()); },
         "/api/proxies/rewarded",
         {}},
        {"fetchProxyPage",
         [] { return discard(fetchProxyPage("our", 3)); },
         "/api/proxies",
         {{"type", "our"}, {"page", "3"}, {"per_page", "20"}}},
        {"rate",
         [] { return discard(httpConnection::con()->rate(5, "my", "minus")); },
         "/api/votes",
         {{"id", "5"}, {"type", "my"}, {"vote", "minus"}}},
        {"sendLog",
         [] { return discard(httpConnection::con()->sendLog("open", "app")); },
         "/api/logs",
         {{"log", "open"}, {"id", "app"}}},
        {"logV2ray",
         [] { return discard(httpConnection::con()->logV2ray(9, "copy")); },
         "/api/v2ray/log",
         {{"id", "9"}, {"action", "copy"}}},
        {"sendFeedBack",
         [] { return discard(httpConnection::con()->sendFeedBack("Works well", "a@b.example")); },
         "/api/feedback",
         {{"feed", "Works well"}, {"email", "a@b.example"}}},
        {"sendProxy",
         [] { return discard(httpConnection::con()->sendProxy("p.example", "dd00", "443", "", "@someone")); },
         "/api/proxies/submit",
         {{"address", "p.example"},
          {"secret", "dd00"},
          {"port", "443"},
          {"email", ""},
          {"telegram_id", "@someone"}}},
    };
    return cases;
}

// A plausible successful answer for each path.
CannedReply plausibleAnswer(const RecordedRequest &r) {
    // Must satisfy the reader behind each path, because requests() also demands that the call
    // succeeds. An endpoint whose reader needs data has to get its own branch here.
    if (r.path == "/api/version")
        return CannedReply::json(
            R"({"success":true,"data":{"forceUpdate":false,"hasUpdate":true,"text":"New","persiantext":"نو"}})");
    if (r.path == "/api/news" || r.path == "/api/ads" || r.path == "/api/proxies/rewarded")
        return CannedReply::json(R"({"success":true,"data":[]})");
    // A page answer is an object with items, whereas the rewarded list is a bare array; swapping
    // the two shapes would fail the reader.
    if (r.path == "/api/proxies")
        return CannedReply::json(R"({"success":true,"data":{"items":[]}})");
    // Fallback for the calls that just report something, such as rate or sendLog: they have to
    // succeed with no data key at all.
    return CannedReply::json(R"({"success":true})");
}

// The rows below make broken variants by text replacement, so the digit 3 and the word false must
// each occur once here. A second occurrence would be changed as well and blur what a row tests.
const QByteArray kNews = R"({"id":3,"title":"Hello","content":"","inline":false,"link":""})";
const QByteArray kAd =
    R"({"id":4,"type":"home","image":"https://i.example/a.png","inline":true,"des":"Try","link":"https://x.example"})";
// Complete enough to be accepted as a proxy, unlike the {"id":1} of the "bad proxy" row.
const QByteArray kProxy =
    R"({"id":1,"address":"p.example","secret":"dd00","port":"443","percent":50,"generation":"g"})";

} // namespace

// Slots ending in _data supply the rows for the slot of the same name. Where a server is used, it
// is created before the fixture, since the fixture takes its base URL, and both stay in scope
// until runTask has returned the outcome.
class TestClientEndpoints : public QObject {
    Q_OBJECT

private:
    // Runs `call` against a server that answers every request with `data` as the envelope's data.
    template <typename T>
    static TaskOutcome<T> withData(const QByteArray &data, std::function<QCoro::Task<T>()> call) {
        TestHttpServer server;
        server.setHandler([&](const RecordedRequest &) {
            // The data is spliced in as raw JSON, not quoted, so a row can pass an array, an
            // object or a wrongly typed value. For example [] gives {"success":true,"data":[]}.
            return CannedReply::json(R"({"success":true,"data":)" + data + "}");
        });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("tok");
        // The outcome is returned by value, so the caller can inspect it after the server and the
        // fixture are gone.
        return runTask(call());
    }

private Q_SLOTS:
    void requests_data() {
        QTest::addColumn<int>("index");
        // Passes the position rather than the case itself, because test columns need a registered
        // metatype and int already is one.
        for (int i = 0; i < endpointCases().size(); ++i)
            QTest::newRow(endpointCases()[i].name) << i;
    }
    void requests() {
        QFETCH(int, index);
        const EndpointCase &c = endpointCases()[index];
        TestHttpServer server;
        server.setHandler(plausibleAnswer);
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("tok");

        const auto out = runTask(c.call());
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        // Exactly one request: a retry or an extra call by an endpoint would show up here.
        QCOMPARE(server.requests.size(), 1);
        const RecordedRequest r = server.requests.first();
        QCOMPARE(r.path, c.path);
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
        Fields expected = c.fields;
        // rnd differs from request to request, so its expected value is copied from the request
        // itself. This still checks that the field is present and comes last; its format is
        // checked in the envelope tests.
        expected << Fields{{"var", "1"}, {"platform", "linux"}, {"rnd", r.field("rnd")}};
        QCOMPARE(r.form(), expected);
    }

    // rate() does not absorb a refusal: the service's own error code has to reach the caller
    // unchanged, here from a 409 answer. Compare checkUpdate(), which turns a failure into a
    // default record.
    void serviceErrorsPassThrough() {
        TestHttpServer server;
        server.setHandler([](const RecordedRequest &) {
            return CannedReply::json(
                R"({"success":false,"error":{"code":"duplicate_vote","message":"Voted"}})", 409);
        });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("tok");
        const auto out = runTask(httpConnection::con()->rate(1, "our", "plus"));
        QVERIFY(out.apiError());
        QCOMPARE(out.apiError()->code, QString("duplicate_vote"));
    }

    void checkUpdate_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("text");
        QTest::newRow("newer version")
            << QByteArray(
                   R"({"forceUpdate":true,"hasUpdate":true,"text":"Update","persiantext":"به‌روزرسانی"})")
            << true << true << "Update";
        // persiantext is absent, so the whole answer is rejected: both flags come out false
        // although the JSON says true. Nothing is taken over from a partly valid record.
        QTest::newRow("key missing") << QByteArray(R"({"forceUpdate":true,"hasUpdate":true,"text":"Update"})")
                                     << false << false << "";
        // The text "true" is not converted to a boolean, and one wrong type again discards the
        // other, valid fields.
        QTest::newRow("flag as text")
            << QByteArray(R"({"forceUpdate":"true","hasUpdate":true,"text":"","persiantext":""})") << false
            << false << "";
        QTest::newRow("not an object") << QByteArray("[]") << false << false << "";
    }
    void checkUpdate() {
        QFETCH(QByteArray, data);
        QFETCH(bool, force);
        QFETCH(bool, has);
        QFETCH(QString, text);
        const auto out = withData<Update>(data, [] { return httpConnection::con()->checkUpdate(); });
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(out.value->forceUpdate, force);
        QCOMPARE(out.value->hasUpdate, has);
        QCOMPARE(out.value->text, text);
        // In these rows has is false just where the answer was rejected. Comparing the whole
        // record also catches leftovers in fields that have no column of their own.
        if (!has)
            QCOMPARE(*out.value, Update{});
    }

    // An envelope with success false makes the underlying request fail, yet the task must finish
    // without an error and give a default Update.
    void checkUpdate_serviceFailureGivesTheNeutralRecord() {
        TestHttpServer server;
        server.setHandler([](const RecordedRequest &) { return CannedReply::json(R"({"success":false})"); });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("tok");
        const auto out = runTask(httpConnection::con()->checkUpdate());
        QVERIFY(out.ok());
        QCOMPARE(*out.value, Update{});
    }

    void loadNews_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("count");
        QTest::newRow("two messages")
            << "[" + kNews + "," + QByteArray(kNews).replace("\"id\":3", "\"id\":4") + "]" << 2;
        QTest::newRow("empty") << QByteArray("[]") << 0;
        QTest::newRow("object instead of array") << kNews << 0;
        // One unusable message empties the whole list: the valid first one is dropped too, so the
        // expected count is 0 and not 1. The next two rows hold the same rule for a missing key
        // and for an element that is a number.
        QTest::newRow("one with inline null")
            << "[" + kNews + "," + QByteArray(kNews).replace("false", "null") + "]" << 0;
        QTest::newRow("one without inline")
            << "[" + kNews + "," + QByteArray(kNews).replace(R"("inline":false,)", "") + "]" << 0;
        QTest::newRow("one not an object") << "[" + kNews + ",1]" << 0;
        QTest::newRow("id as text") << "[" + QByteArray(kNews).replace("3", "\"3\"") + "]" << 0;
    }
    void loadNews() {
        QFETCH(QByteArray, data);
        QFETCH(int, count);
        const auto out = withData<QList<News>>(data, [] { return httpConnection::con()->loadNews(); });
        // Malformed data is absorbed too, so the task succeeds in every row and the count alone
        // tells accepted from rejected input.
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(out.value->size(), count);
        if (count > 0)
            QCOMPARE(out.value->first(), (News{3, "Hello", "", ""}));
    }

    void loadNews_withoutSessionIsEmpty() {
        // No session token is stored and no test server is behind this address, so the call cannot
        // get an answer. It must still end as an empty list rather than an error.
        ClientFixture fixture("http://127.0.0.1:1/");
        const auto out = runTask(httpConnection::con()->loadNews());
        QVERIFY(out.ok());
        QVERIFY(out.value->isEmpty());
    }

    void loadAds_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        QTest::newRow("one promotion") << "[" + kAd + "]" << true;
        // As with news, one bad element spoils the list, but here the caller sees it as a failure
        // instead of an empty result.
        QTest::newRow("one without des")
            << "[" + kAd + "," + QByteArray(kAd).replace(R"("des":"Try",)", "") + "]" << false;
        QTest::newRow("inline as text") << "[" + QByteArray(kAd).replace("true", "\"true\"") + "]" << false;
        QTest::newRow("not an array") << kAd << false;
    }
    void loadAds() {
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        const auto out = withData<QList<Ads>>(data, [] { return httpConnection::con()->loadAds(); });
        QCOMPARE(out.ok(), ok);
        // The value is read only on success. value(0) yields a default Ads if the list is empty,
        // so a wrong result fails the comparison instead of asserting on an index.
        if (ok)
            QCOMPARE(out.value->value(0),
                     (Ads{4, "home", "https://i.example/a.png", true, "Try", "https://x.example"}));
        else
            QVERIFY2(out.failedWith<FormatError>(), qPrintable(out.errorText()));
    }

    void fetchRewardedProxy_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("count"); // -1 = fails
        QTest::newRow("plain array") << "[" + kProxy + "]" << 1;
        // The data may also be an object whose encrypted key holds the sealed JSON text. The same
        // proxy is sealed twice and 2 are expected, so duplicates are kept.
        QTest::newRow("encrypted array")
            << "{\"encrypted\":\"" + sealing::sealPayload("[" + kProxy + "," + kProxy + "]").toLatin1() +
                   "\"}"
            << 2;
        // Items wrapped in a page are not unpacked for this endpoint; that shape belongs to
        // fetchProxyPage().
        QTest::newRow("page object instead of array") << "{\"items\":[" + kProxy + "]}" << -1;
        QTest::newRow("bad proxy") << QByteArray(R"([{"id":1}])") << -1;
        QTest::newRow("undecryptable")
            << QByteArray(R"({"encrypted":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})") << -1;
    }
    void fetchRewardedProxy() {
        QFETCH(QByteArray, data);
        QFETCH(int, count);
        const auto out =
            withData<QList<Proxy>>(data, [] { return httpConnection::con()->fetchRewardedProxy(); });
        if (count < 0) {
            // The bad rows break at different stages, decryption or reading, so any kind of error
            // is accepted. The early return keeps the value from being read when there is none.
            QVERIFY(out.error);
            return;
        }
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(out.value->size(), count);
        QCOMPARE(out.value->first().address, QString("p.example"));
    }

    void fetchProxyPage_readsAnEncryptedPage() {
        // The whole page object is sealed, paging keys included, so has_more can be read only
        // after decryption.
        const QByteArray page =
            "{\"items\":[" + kProxy + "],\"page\":2,\"per_page\":20,\"has_more\":true,\"total\":60}";
        const auto out =
            withData<ProxyPage>("{\"encrypted\":\"" + sealing::sealPayload(page).toLatin1() + "\"}",
                                [] { return fetchProxyPage("my", 2); });
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(out.value->items.size(), 1);
        QCOMPARE(out.value->items.first().port, QString("443"));
        QVERIFY(out.value->hasMore);
    }

    void checkIP_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // "never" = no answer
        QTest::addColumn<bool>("reachable");
        // Reachable needs both status 200 and success true; each of the next two rows breaks one
        // of them. The 500 row differs from _post, which accepts success true with that status.
        QTest::newRow("200 with success") << 200 << QByteArray(R"({"success":true})") << true;
        QTest::newRow("200 with success false") << 200 << QByteArray(R"({"success":false})") << false;
        QTest::newRow("500 with success") << 500 << QByteArray(R"({"success":true})") << false;
        QTest::newRow("200 with HTML") << 200 << QByteArray("<html></html>") << false;
        // The status is unused in the last two rows: one never gets a reply and the other never
        // contacts the server.
        QTest::newRow("no answer in time") << 0 << QByteArray("never") << false;
        QTest::newRow("refused") << 0 << QByteArray("refused") << false;
    }
    void checkIP() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reachable);
        TestHttpServer server;
        server.setHandler([&](const RecordedRequest &) {
            return body == "never" ? CannedReply::never() : CannedReply::json(body, status);
        });
        ClientFixture fixture;
        // A token is stored on purpose: the check for an empty Authorization header below would
        // prove nothing if there were no token to send.
        fixture.storeSessionToken("tok");
        // Keeps the "never" row short. That row passes only because the ping gives up by itself
        // and reports false.
        httpConnection::con()->setPingTimeout(std::chrono::milliseconds(300));
        const QString base = body == "refused"
                                 ? QString("http://127.0.0.1:%1/").arg(TestHttpServer::refusedPort())
                                 : server.baseUrl();
        const auto out = runTask(httpConnection::con()->checkIP(base));
        // Being unreachable is an answer, not an error: timeout, refusal and unreadable body all
        // finish normally with false.
        QVERIFY(out.ok());
        QCOMPARE(*out.value, reachable);
        // The refused address is not this server's, so no request was recorded to inspect.
        if (body == "refused")
            return;
        const RecordedRequest r = server.requests.value(0);
        QCOMPARE(r.path, QByteArray("/api/ping"));
        QCOMPARE(r.form(), (Fields{{"var", "1"}, {"platform", "linux"}, {"rnd", r.field("rnd")}}));
        QCOMPARE(r.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(!r.header("User-Agent").isEmpty());
        // The ping carries the common form fields but is neither signed nor tied to the session.
        QCOMPARE(r.header("X-Signature"), QByteArray());
        QCOMPARE(r.header("X-Timestamp"), QByteArray());
        QCOMPARE(r.header("Authorization"), QByteArray());
    }

    void getLinks_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        const QByteArray sealed = sealing::sealDomain("https://c.example/").toLatin1();
        QByteArray wrapped = sealed;
        // Breaks the sealed text in the middle, so trimming the ends is not enough: white space
        // inside it has to be ignored as well.
        wrapped.insert(20, "\r\n");
        QTest::newRow("sealed file") << 200 << sealed << "https://c.example/";
        QTest::newRow("line breaks and blanks") << 200 << "  \n" + wrapped + "\n"
                                                << "https://c.example/";
        // The body is valid here, so the empty result must come from the status alone.
        QTest::newRow("not found") << 404 << sealed << "";
        QTest::newRow("not sealed") << 200 << QByteArray("https://c.example/") << "";
        // Text sealed for payloads must not open as a domain file, even though it holds the same
        // URL; the two forms of sealing are not interchangeable.
        QTest::newRow("sealed for payloads")
            << 200 << sealing::sealPayload("https://c.example/").toLatin1() << "";
    }
    void getLinks() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        TestHttpServer server;
        server.setHandler(
            [&](const RecordedRequest &) { return CannedReply::text("text/plain", body, status); });
        ClientFixture fixture;
        const auto out = runTask(httpConnection::con()->getLinks(server.baseUrl() + "static/domain.txt"));
        // An unusable file gives an empty string, not an error, so callers have to test for empty.
        // A failed connection is different, see getLinks_failedFetchIsPassedOn.
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(*out.value, result);
        const RecordedRequest r = server.requests.value(0);
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, QByteArray("/static/domain.txt"));
        QVERIFY(r.header("X-Signature").isEmpty());
    }

    void runTimeStateStartsFromTheBuildSettings() {
        // Static is shared by the whole process, so values left by an earlier test have to be
        // cleared first.
        Static::reset();
        QStringList ip;
        for (const QString &host : BuildSettings::catalogueHosts())
            ip << "https://" + host + "/";
        QCOMPARE(Static::ip, ip);
        QCOMPARE(Static::aux, BuildSettings::domainFileUrls());
        // The first catalogue host is the starting base URL. With no hosts configured value(0)
        // would be empty, and the check for the trailing slash would then fail.
        QCOMPARE(Static::baseUrl, ip.value(0));
        QVERIFY(Static::baseUrl.endsWith('/'));
        QCOMPARE(Static::updateText, std::nullopt);
        QVERIFY(!Static::hasUpdate && Static::news.isEmpty() && Static::ads.isEmpty() &&
                Static::rewardPr.isEmpty());
    }

    // Without any HTTP answer the error is passed on as network_error, while a 404 or an
    // unreadable body counts as an empty result.
    void getLinks_failedFetchIsPassedOn() {
        ClientFixture fixture;
        const auto out = runTask(httpConnection::con()->getLinks(
            QString("http://127.0.0.1:%1/d.txt").arg(TestHttpServer::refusedPort())));
        QVERIFY(out.apiError());
        QCOMPARE(out.apiError()->code, QString("network_error"));
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestClientEndpoints)
#include "tst_client_endpoints.moc"

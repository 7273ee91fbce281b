// The real service client (httpConnection) against the local catalogue service: the two
// sides agree on signing, sessions, sealed payloads, records and the domain files.
#include "catalogue/v2ray_link.h"
#include "catalogue_server.h"
#include "client/http_connection.h"
#include "client/static.h"
#include "client_fixture.h"
#include "task_runner.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

using catalogue_service::CatalogueServer;

// Drives the singleton client over real HTTP against a service started in the same process. Each
// test gets its own server, seeded and encrypting, and a fixture bound to that server's address.
// Most tests first register a device, then change the server's state (update state, revoked
// sessions, faults) and check what the next client call returns. runTask turns each asynchronous
// call into a result holding either a value or an error. Stored rows are read straight from the
// server object, so both ends of a request can be compared.
class TestCatalogueServerClient : public QObject {
    Q_OBJECT

    std::unique_ptr<CatalogueServer> m_server;
    // Declared after m_server, so even without cleanup it would be destroyed first.
    std::unique_ptr<ClientFixture> m_fixture;
    httpConnection *con() { return httpConnection::con(); }

    // A registered installation, as the boot sequence leaves it.
    void registerInstall(const QString &key) {
        // A failed check returns from this helper, so the key is stored only once the service has
        // accepted it.
        const auto token = runTask(con()->sendUserInfo(key, QStringLiteral("name: Debian \n")));
        QVERIFY2(token.ok(), qPrintable(token.errorText()));
        m_fixture->storeDeviceKey(key);
    }

private Q_SLOTS:
    // The fixture comes last because the base address is known only after the server has started;
    // port 0 lets the system pick a free port.
    void init() {
        m_server = std::make_unique<CatalogueServer>();
        QVERIFY(m_server->start(0));
        QVERIFY(m_server->loadDemoSeed());
        // Encryption is the default here, so the typed client calls have to decrypt;
        // demoV2rayLinksParse switches it off.
        m_server->setEncryptPayloads(true);
        m_fixture = std::make_unique<ClientFixture>(m_server->baseUrl());
    }
    // Reverse order of init: the client side goes before the server it points at.
    void cleanup() {
        m_fixture.reset();
        m_server.reset();
    }

    // The totals are the number of demo seed proxies of each kind, so they must follow any change
    // to that seed.
    void encryptedProxyPagesDecodeAndEndOnLastPage_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("total");
        QTest::newRow("our") << "our" << 48;
        QTest::newRow("my") << "my" << 12;
    }
    void encryptedProxyPagesDecodeAndEndOnLastPage() {
        QFETCH(QString, kind);
        QFETCH(int, total);
        registerInstall("device-pages");
        QSet<qint64> ids;
        bool hasMore = true;
        int page = 0;
        // The pre-increment makes the first request page 1. The bound of 10 ends the loop even if
        // hasMore never turns false.
        while (hasMore && page < 10) {
            const auto out = runTask(con()->fetchProxyPage(kind, ++page));
            QVERIFY2(out.ok(), qPrintable(out.errorText()));
            for (const Proxy &p : out.value->items) {
                // A repeated id fails at once, so the final count is of distinct proxies and
                // overlapping pages cannot make up for a missing one.
                QVERIFY(!ids.contains(p.id));
                ids.insert(p.id);
                QVERIFY(p.tgLink().startsWith("tg://proxy?server=127.0.0.1&port="));
            }
            hasMore = out.value->hasMore;
        }
        // Paging that stops too early shows up here as a smaller set.
        QCOMPARE(ids.size(), total);

        const auto rewarded = runTask(con()->fetchRewardedProxy());
        QVERIFY2(rewarded.ok(), qPrintable(rewarded.errorText()));
        QVERIFY(!rewarded.value->isEmpty());
    }

    void startUpDataReads() {
        registerInstall("device-start");
        // Set before checkUpdate, since the state decides the answer: forced must raise both
        // forceUpdate and hasUpdate.
        m_server->setUpdateState(CatalogueServer::UpdateState::forced);
        const auto update = runTask(con()->checkUpdate());
        QVERIFY(update.value->forceUpdate && update.value->hasUpdate);
        QVERIFY(!update.value->text.isEmpty() && !update.value->persiantext.isEmpty());

        const auto news = runTask(con()->loadNews());
        QVERIFY(!news.value->isEmpty()); // loadNews empties the list on any bad record
        const auto ads = runTask(con()->loadAds());
        QVERIFY2(ads.ok(), qPrintable(ads.errorText()));
        // Only the presence of each type is checked, not a count, so the seed may gain more ads.
        QVERIFY(std::any_of(ads.value->begin(), ads.value->end(),
                            [](const Ads &a) { return a.type == "popup"; }));
        QVERIFY(
            std::any_of(ads.value->begin(), ads.value->end(), [](const Ads &a) { return a.type == "home"; }));
    }

    void reRegistersAfterRefusedToken() {
        registerInstall("device-401");
        // Shows that the session works first; otherwise the refusal below could have another
        // cause.
        QVERIFY(runTask(con()->_post("news", {})).ok());

        // Only the server forgets the session. The client still holds its token and learns of the
        // loss from the next reply.
        m_server->revokeSessions();
        const auto refused = runTask(con()->_post("news", {}));
        // The refused call is not repeated by itself: its caller sees invalid_token, and the
        // client has dropped the token by then.
        QCOMPARE(refused.apiError()->code, QString("invalid_token"));
        QVERIFY(!con()->token());

        // The next call registers again with the stored device key.
        const auto again = runTask(con()->_post("news", {}));
        QVERIFY2(again.ok(), qPrintable(again.errorText()));
        // Registering the same key twice keeps one device row, not two.
        QCOMPARE(m_server->storedRows("devices")->size(), 1);
    }

    void secondVoteIsDuplicate() {
        registerInstall("device-votes");
        QVERIFY(runTask(con()->rate(5000, "our", "plus")).ok());
        // The opposite vote is used on purpose: a device's second vote on an item is refused even
        // when its direction differs.
        const auto second = runTask(con()->rate(5000, "our", "minus"));
        QCOMPARE(second.apiError()->code, QString("duplicate_vote"));
        // A vote on another item still passes, so the refusal does not cover the whole device.
        QVERIFY(runTask(con()->rate(9000, "v2ray", "minus")).ok());
    }

    void clockFarOffIsRefused() {
        registerInstall("device-clock");
        // Puts the client 600,000 ms, ten minutes, behind. Registration comes first so that it is
        // still signed with the true time.
        con()->setClock([] { return QDateTime::currentMSecsSinceEpoch() - 10 * 60 * 1000; });
        const auto out = runTask(con()->_post("news", {}));
        QCOMPARE(out.apiError()->code, QString("bad_signature"));
        QVERIFY(con()->token()); // not a session problem: the token stays
    }

    void storedRequestsArriveIntact() {
        registerInstall("device-store");
        // Cyrillic letters and a dash check that text outside ASCII survives form encoding and
        // signing unchanged.
        QVERIFY(runTask(con()->sendFeedBack("Сервер работает — спасибо", "me@example.org")).ok());
        QVERIFY(runTask(con()->sendProxy("proxy.example.org", "ee00ff", "8443", "", "@me")).ok());
        QVERIFY(runTask(con()->sendLog("launch", "5003")).ok());
        QVERIFY(runTask(con()->logV2ray(9000, "copy")).ok());
        QVERIFY(runTask(con()->AdsState(21)).ok());
        // Rows hold this derived reference, so the comparison uses it in place of the key itself.
        const QString device = CatalogueServer::deviceRef("device-store");
        const QJsonObject feedback = m_server->storedRows("feedback")->last().toObject();
        QCOMPARE(feedback.value("feed").toString(), QString("Сервер работает — спасибо"));
        QCOMPARE(feedback.value("device").toString(), device);
        // toString gives an empty string for a JSON number, so this also requires the port to be
        // stored as text.
        QCOMPARE(m_server->storedRows("submissions")->last().toObject().value("port").toString(),
                 QString("8443"));
        QCOMPARE(m_server->storedRows("logs")->last().toObject().value("object_id").toString(),
                 QString("5003"));
        QCOMPARE(m_server->storedRows("v2ray_logs")->last().toObject().value("action").toString(),
                 QString("copy"));
        // Here the type is the reverse: toInt gives 0 for a JSON string, so the id must be stored
        // as a number.
        QCOMPARE(m_server->storedRows("impressions")->last().toObject().value("ads_id").toInt(), 21);
    }

    void faultsReachTheClientAsFailures_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("code"); // empty: a failure that is not an ApiException
        QTest::newRow("non-JSON") << "api/proxies=non_json"
                                  << "bad_response";
        QTest::newRow("server error") << "api/proxies=status:500"
                                      << "server_error";
        QTest::newRow("undecryptable") << "api/proxies=undecryptable"
                                       << "";
        QTest::newRow("dropped") << "api/proxies=close"
                                 << "network_error";
        QTest::newRow("endless body") << "api/proxies=endless"
                                      << "network_error";
    }
    void faultsReachTheClientAsFailures() {
        QFETCH(QString, rule);
        QFETCH(QString, code);
        registerInstall("device-faults");
        // Splits a rule at its path: "api/proxies=status:500" gives the path api/proxies and a
        // fault answering with status 500.
        const auto fault = CatalogueServer::parseFault(rule);
        m_server->setFault(fault->first, fault->second);
        // A body that never ends is cut off by this limit, which keeps that row short.
        con()->setExchangeTimeout(std::chrono::milliseconds(300));
        const auto out = runTask(con()->fetchProxyPage("our", 1));
        // finished is checked along with error, so a call that is still pending does not count as
        // a reported failure.
        QVERIFY(out.finished && out.error);
        if (code.isEmpty())
            QVERIFY2(!out.apiError(), qPrintable(out.errorText()));
        else
            QCOMPARE(out.apiError()->code, code);
    }

    void discoveryFiles() {
        // value_or(false) makes a call that ended without a value fail the check too.
        QVERIFY(runTask(con()->checkIP(m_server->baseUrl())).value.value_or(false));
        QCOMPARE(*runTask(con()->getLinks(m_server->baseUrl() + "static/domain.txt")).value,
                 m_server->baseUrl());
        // The new target is read through the raw/ path, the second place where the domain file is
        // served.
        QVERIFY(m_server->setDomainFileTarget("http://127.0.0.9:1234/"));
        QCOMPARE(*runTask(con()->getLinks(m_server->baseUrl() + "raw/domain.txt")).value,
                 QString("http://127.0.0.9:1234/"));
        // An undecryptable domain file gives an empty address as the value, not a missing value,
        // so the dereference below holds.
        m_server->setFault("static/domain.txt", {CatalogueServer::Fault::Kind::undecryptable});
        QCOMPARE(*runTask(con()->getLinks(m_server->baseUrl() + "static/domain.txt")).value, QString());
        m_server->setFault("api/ping", {CatalogueServer::Fault::Kind::status, 0, 503});
        // A 503 from ping means the host is unusable: the result is a present false, not an absent
        // value.
        QCOMPARE(runTask(con()->checkIP(m_server->baseUrl())).value, std::optional<bool>(false));
    }

    // The demo profiles read as V2Ray profiles and point at the service's host.
    void demoV2rayLinksParse() {
        registerInstall("device-links");
        // _post is used directly and its items are read as plain JSON, so the payload must not be
        // encrypted.
        m_server->setEncryptPayloads(false);
        const auto out =
            runTask(con()->_post("v2ray", {{"page", "1"}, {"per_page", "100"}, {"sort", "time"}}));
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        int withHost = 0;
        for (const QJsonValue &item : out.value->toObject().value("items").toArray()) {
            const QString link = item.toObject().value("link").toString();
            const V2rayLink parsed = V2rayLink::parse(link);
            // A link without a scheme is treated as a JSON profile.
            const QString scheme = V2rayLink::schemeOf(link).value_or("json");
            // Links with a scheme outside the known list are left out of this check, but still go
            // through the host and port checks below.
            if (V2rayLink::knownSchemes().contains(scheme) || parsed.isJson)
                QVERIFY2(V2rayLink::isV2rayLink(link), qPrintable(link));
            // Profiles without a parsed host are skipped, and counting the others keeps the loop
            // from passing without checking anything.
            if (!parsed.host.isEmpty()) {
                QCOMPARE(parsed.host, QString("127.0.0.1"));
                ++withHost;
            }
            // Only JSON profiles may lack a port.
            QVERIFY2(parsed.scheme == "json" || !parsed.port.isEmpty(), qPrintable(link));
        }
        // Needs more than 60 hosts from one reply, which is why the request asks for 100 per page.
        QVERIFY(withHost > 60);
    }
};

QTEST_MAIN(TestCatalogueServerClient)
#include "tst_catalogue_server_client.moc"

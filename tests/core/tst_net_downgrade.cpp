// The boot is never talked down to plain HTTP: an https server of the same host that passed
// keeps the base address and the stored `domain`, whatever answers later over http.
#include "client/http_connection.h"
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/base_address_policy.h"
#include "controllers/boot_controller.h"
#include "platform/pref_store.h"
#include "sealing.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QtTest>

using namespace std::chrono_literals;

class TestNetDowngrade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestHttpServer::trustLoopbackCertificate(); }
    // The policy keeps process-wide state. Without the reset, an https server that passed in one
    // row could affect which address the next row accepts.
    void init() { base_address_policy::reset(); }

    void httpAnsweringLateDoesNotReplaceHttps_data() {
        QTest::addColumn<int>("secureDelayMs");
        QTest::addColumn<int>("plainDelayMs");
        // The https reply wins the race and the http one arrives about 400 ms later, when the
        // outcome is already decided.
        QTest::newRow("http answers after https") << 0 << 400;
        // The harder order: http passes first and may be taken for a while, then https has to
        // replace it about 200 ms later.
        QTest::newRow("http answers before https") << 200 << 0;
    }
    void httpAnsweringLateDoesNotReplaceHttps() {
        QFETCH(int, secureDelayMs);
        QFETCH(int, plainDelayMs);
        TestHttpServer secure(TestHttpServer::Transport::Tls);
        TestHttpServer plain;
        // The delay is captured by value because the returned handler runs long after this call
        // has ended.
        auto ping = [](int delay) {
            return [delay](const RecordedRequest &) {
                CannedReply r = CannedReply::json(R"({"success":true})");
                r.delayMs = delay;
                return r;
            };
        };
        secure.setHandler(ping(secureDelayMs));
        plain.setHandler(ping(plainDelayMs));
        ClientFixture fixture;

        // Twice: the second race starts with the https base already in use and stored.
        for (int round = 0; round < 2; ++round) {
            std::vector<QCoro::Task<bool>> checks;
            checks.push_back(BootController::_domainChecker(secure.baseUrl()));
            checks.push_back(BootController::_domainChecker(plain.baseUrl()));
            // One passing check is enough for the race to give true, so this alone does not show
            // which server was chosen.
            QVERIFY(*runTask(BootController::_raceForSuccess(std::move(checks), 10s)).value);
            // Both checks run to their end; the last one to pass must not win by being last.
            QTRY_COMPARE_WITH_TIMEOUT(plain.requests.size() + secure.requests.size(), 2 * (round + 1), 5000);
            // A recorded request does not mean that its reply has been handled. The wait covers
            // the longer delay plus 300 ms, for example 700 ms when http is the slow one.
            QTest::qWait(qMax(secureDelayMs, plainDelayMs) + 300);
            QCOMPARE(Static::baseUrl, secure.baseUrl());
            QCOMPARE(fixture.prefs()->getString("domain"), std::optional<QString>(secure.baseUrl()));
        }
    }

    void storedHttpsDomainIsNotDowngraded_data() {
        QTest::addColumn<QString>("plainHost");
        QTest::addColumn<bool>("stored"); // the http base replaces the stored domain
        // The two addresses differ in port as well as scheme, so "same host" is decided by the
        // host name alone.
        QTest::newRow("same host") << "127.0.0.1" << false;
        // "localhost" reaches the same machine, but hosts are compared as written, so it counts as
        // a different one.
        QTest::newRow("another host") << "localhost" << true;
    }
    void storedHttpsDomainIsNotDowngraded() {
        QFETCH(QString, plainHost);
        QFETCH(bool, stored);
        TestHttpServer plain;
        ClientFixture fixture;
        // The stored https server is gone this time; only plain http answers.
        const QString saved = QStringLiteral("https://127.0.0.1:%1/").arg(TestHttpServer::refusedPort());
        runTask(fixture.prefs()->setString("domain", saved));
        const QString http = QStringLiteral("http://%1:%2/").arg(plainHost).arg(plain.port());

        for (int round = 0; round < 2; ++round) {
            // The failing https check runs first in each round, so no https server has passed in
            // this run; only the stored value speaks for https.
            QVERIFY(!*runTask(BootController::_domainChecker(saved)).value);
            QVERIFY(*runTask(BootController::_domainChecker(http)).value);
            QCOMPARE(Static::baseUrl, http); // this run goes on over what answers
            // The base address in use and the stored domain may part ways: for the same host the
            // run uses http while the https address stays saved for later.
            QCOMPARE(fixture.prefs()->getString("domain"), std::optional<QString>(stored ? http : saved));
        }
    }

    void redirectsNeverDowngrade_data() {
        QTest::addColumn<bool>("fromSecure");
        QTest::addColumn<bool>("followed");
        QTest::newRow("https to http") << true << false;
        QTest::newRow("http to https") << false << true;
    }
    void redirectsNeverDowngrade() {
        QFETCH(bool, fromSecure);
        QFETCH(bool, followed);
        TestHttpServer secure(TestHttpServer::Transport::Tls);
        TestHttpServer plain;
        // The roles are swapped by reference, so one body covers both directions; both servers
        // outlive the request that uses them.
        TestHttpServer &first = fromSecure ? secure : plain;
        TestHttpServer &second = fromSecure ? plain : secure;
        first.setHandler([&](const RecordedRequest &) {
            return CannedReply::redirect(302, second.baseUrl().toLatin1() + "domain.txt");
        });
        // Sealed as getLinks() expects it, so a followed redirect yields a readable address and
        // not a decryption error.
        second.setHandler([](const RecordedRequest &) {
            return CannedReply::text("text/plain", sealing::sealDomain("https://found.example/").toLatin1());
        });
        ClientFixture fixture;
        const auto out = runTask(httpConnection::con()->getLinks(first.baseUrl() + "domain.txt", 5000ms));
        // A redirect that is not followed is no error: the call succeeds with an empty string.
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(*out.value, followed ? QString("https://found.example/") : QString());
        // The request count shows that the http server was not even contacted, which the empty
        // result alone would not prove.
        QCOMPARE(second.requests.size(), followed ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestNetDowngrade)
#include "tst_net_downgrade.moc"

// The boot against the local catalogue service, in-process: discovery through its
// published files, a first run that registers, and a later start with a forced update.
#include "catalogue_server.h"
#include "client/http_connection.h"
#include "client/sqlite_db_provider.h"
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/boot_controller.h"
#include "controllers/promotions.h"
#include "platform/pref_store.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QtTest>

using catalogue_service::CatalogueServer;

namespace {

QString refused(const char *scheme = "https") {
    return QStringLiteral("%1://127.0.0.1:%2/").arg(QLatin1String(scheme)).arg(TestHttpServer::refusedPort());
}

} // namespace

// Each test starts its own servers on port 0 and builds its own ClientFixture, but the members of
// Static are shared by the whole process. A test therefore has to assign Static::ip and
// Static::aux before it runs a BootController.
class TestBootService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstRunThenLaterStart() {
        CatalogueServer service;
        QVERIFY(service.start(0));
        QVERIFY(service.loadDemoSeed());
        service.setUpdateState(CatalogueServer::UpdateState::forced);
        service.setUpdateNotice({"Please update", "لطفا به روز کنید"});

        ClientFixture fixture;
        // Only the first address leads to the service, and it is listed as https while the
        // service's base URL is http. The later check of Static::baseUrl against service.baseUrl()
        // thus also shows that the boot settled on the http form.
        Static::ip = {QString(service.baseUrl()).replace("http://", "https://"), refused()};
        Static::aux = {service.baseUrl() + "static/domain.txt", service.baseUrl() + "raw/domain.txt"};
        const QStringList lists{service.baseUrl() + "static/domains.json",
                                service.baseUrl() + "raw/domains.json"};

        // First run: registered with the service, no update check.
        QString key;
        {
            // The inner scope destroys this controller before the second start creates its own;
            // only key is carried out of it.
            BootController boot;
            boot.setFallbackListUrls(lists);
            QVERIFY(runTask(boot.run(), 10000).finished);
            QCOMPARE(boot.nextRoute(), QString("/Onboarding"));
            // The service already demands a forced update here, so false shows that the first run
            // did not act on it.
            QVERIFY(!boot.forceUpdate());
            QCOMPARE(Static::baseUrl, service.baseUrl());
            QCOMPARE(fixture.prefs()->getBool("isInstall"), true);
            key = runTask(SQLiteDbProvider::db()->getKey()).value->value_or(QString());
            const auto devices = service.storedRows("devices");
            QVERIFY(devices);
            QVERIFY(std::any_of(devices->begin(), devices->end(), [&](const QJsonValue &row) {
                return row.toObject().value("device").toString() == CatalogueServer::deviceRef(key);
            }));
        }

        // A later start (onboarding done): route first, then the forced update; start-up
        // data from the service.
        runTask(fixture.prefs()->setBool("ombrel_onboarding_done", true));
        // Token, news and ads live in process-wide objects. They are emptied so that the waits for
        // news and ads below can only be met by what the second start loads.
        httpConnection::con()->clearToken();
        Static::news.clear();
        Static::ads.clear();
        // The servers tab is already up when the promotions arrive.
        QVERIFY(!Promotions::to()->hasHome());
        BootController boot;
        boot.setFallbackListUrls(lists);
        QStringList seen;
        // Both signals are connected before run(), and the comparison is with the exact list, so a
        // repeated signal or the reverse order fails as well.
        connect(&boot, &BootController::nextRouteChanged, this, [&] { seen << "route"; });
        connect(&boot, &BootController::forceUpdateChanged, this, [&] { seen << "force"; });
        QVERIFY(runTask(boot.run(), 10000).finished);
        QCOMPARE(seen, (QStringList{"route", "force"}));
        QCOMPARE(boot.nextRoute(), QString("/HomeScreen"));
        QVERIFY(boot.hasUpdate());
        QCOMPARE(Static::updateText, std::optional<QString>("Please update"));
        QTRY_VERIFY(!Static::news.isEmpty());
        QTRY_VERIFY(!Static::ads.isEmpty());
        QVERIFY(Promotions::to()->hasHome());
        QTRY_VERIFY(!Static::rewardPr.isEmpty());
        // The lambda is called anew on each poll and reads the stored rows again; a failed read
        // counts as false and is simply retried. Matching on the key from the first run shows that
        // both starts act as the same device.
        QTRY_VERIFY([&] {
            const auto logs = service.storedRows("logs");
            return logs && std::any_of(logs->begin(), logs->end(), [&](const QJsonValue &row) {
                       return row.toObject().value("log").toString() == "open" &&
                              row.toObject().value("object_id").toString() == "app" &&
                              row.toObject().value("device").toString() == CatalogueServer::deviceRef(key);
                   });
        }());
    }

    // Built-in addresses blocked: the service's published files lead to another server.
    void discoveryThroughPublishedFiles_data() {
        QTest::addColumn<bool>("domainFileWorks");
        QTest::addColumn<bool>("listsWork");
        QTest::addColumn<bool>("found");
        // The first two rows each leave one route working, so a success can only have come from
        // that route.
        QTest::newRow("encrypted domain file") << true << false << true;
        QTest::newRow("fallback list after an undecryptable file") << false << true << true;
        QTest::newRow("neither") << false << false << false;
    }
    void discoveryThroughPublishedFiles() {
        QFETCH(bool, domainFileWorks);
        QFETCH(bool, listsWork);
        QFETCH(bool, found);

        CatalogueServer publisher, target;
        QVERIFY(publisher.start(0));
        QVERIFY(target.start(0));
        QVERIFY(publisher.setDomainFileTarget(target.baseUrl()));
        // The refused address comes first, so the boot has to get past a dead entry before it
        // reaches the target.
        QVERIFY(publisher.setFallbackDomains({refused("http"), target.baseUrl()}));
        // Both copies of the file are spoilt, since one readable copy would be enough to lead to
        // the target.
        if (!domainFileWorks) {
            publisher.setFault("static/domain.txt", {CatalogueServer::Fault::Kind::undecryptable});
            publisher.setFault("raw/domain.txt", {CatalogueServer::Fault::Kind::undecryptable});
        }
        if (!listsWork) {
            // The two copies fail in different ways, one with a body that is not JSON and one with
            // a 404 status.
            publisher.setFault("static/domains.json", {CatalogueServer::Fault::Kind::nonJson});
            publisher.setFault("raw/domains.json", {CatalogueServer::Fault::Kind::status, 0, 404});
        }

        ClientFixture fixture;
        Static::ip = {refused(), refused()};
        Static::aux = {publisher.baseUrl() + "static/domain.txt", publisher.baseUrl() + "raw/domain.txt"};
        BootController boot;
        boot.setFallbackListUrls(
            {publisher.baseUrl() + "static/domains.json", publisher.baseUrl() + "raw/domains.json"});

        // The task has to finish even when no server is found; that outcome is reported by
        // failed().
        QVERIFY(runTask(boot.run(), 10000).finished);
        QCOMPARE(boot.failed(), !found);
        if (found) {
            QCOMPARE(Static::baseUrl, target.baseUrl());
            QCOMPARE(fixture.prefs()->getString("domain"), target.baseUrl());
            QCOMPARE(boot.nextRoute(), QString("/Onboarding"));
            // A failed read becomes an empty array, so it fails the size check. Exactly one row
            // means that the boot registered once, and with the target.
            QVERIFY(target.storedRows("devices").value_or(QJsonArray()).size() == 1);
        } else {
            QVERIFY(boot.nextRoute().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestBootService)
#include "tst_boot_service.moc"

// Lists from a service that sends far more than any real catalogue: the program takes a
// bounded part of them, so thousands of entries cannot freeze the window.
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/boot_controller.h"
#include "controllers/promotions.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QtTest>

class TestNetHostileLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every listed domain is one more connection started at the same moment.
    void fallbackListsRaceABoundedNumberOfDomains_data() {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("raced");
        QTest::newRow("a few") << 5 << 5;
        QTest::newRow("exactly the bound")
            << BootController::maxFallbackDomains << BootController::maxFallbackDomains;
        QTest::newRow("thousands") << 5000 << BootController::maxFallbackDomains;
    }
    void fallbackListsRaceABoundedNumberOfDomains() {
        QFETCH(int, listed);
        QFETCH(int, raced);
        ClientFixture fixture;
        TestHttpServer server;
        QJsonArray domains;
        for (int i = 0; i < listed; ++i)
            domains.append(server.baseUrl() + QStringLiteral("d%1/").arg(i));
        // The same domains again in the second list: one check each.
        const QByteArray list = QJsonDocument(domains).toJson(QJsonDocument::Compact);
        server.setHandler([&](const RecordedRequest &r) {
            if (r.path.endsWith("domains.json"))
                return CannedReply::json(list);
            return CannedReply::json(R"({"success":false})", 503);
        });
        BootController boot;
        boot.setFallbackListUrls({server.baseUrl() + "a/domains.json", server.baseUrl() + "b/domains.json"});
        QVERIFY(!runTask(boot._discoverFromGitHub()).value.value_or(true));

        QSet<QByteArray> pinged;
        for (const RecordedRequest &r : server.requests)
            if (r.path.endsWith("/api/ping"))
                pinged.insert(r.path);
        QCOMPARE(pinged.size(), raced);
        QCOMPARE(int(server.requests.size()), 2 + raced);
        // The first ones listed are kept.
        QVERIFY(pinged.contains("/d0/api/ping"));
    }

    // The carousel builds a slide with its picture for each promotion it holds.
    void carouselHoldsABoundedNumberOfPromotions() {
        Static::ads.clear();
        for (int id = 1; id <= 10000; ++id)
            Static::ads << Ads{id, id % 2 ? QStringLiteral("home") : QStringLiteral("popup"), {}, false, {},
                               {}};
        Promotions promotions;
        promotions.refresh();
        QCOMPARE(promotions.homeModel()->rowCount(), Promotions::maxHomeSlides);
        // In the service's order, popups left aside.
        QCOMPARE(promotions.homeModel()
                     ->data(promotions.homeModel()->index(0), PromotionListModel::IdRole)
                     .toLongLong(),
                 1);
        QCOMPARE(promotions.homeModel()
                     ->data(promotions.homeModel()->index(1), PromotionListModel::IdRole)
                     .toLongLong(),
                 3);
        Static::reset();
    }
};

QTEST_GUILESS_MAIN(TestNetHostileLists)
#include "tst_net_hostile_lists.moc"

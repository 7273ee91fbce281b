// Lists and values from a service that sends far more than any real catalogue: the program
// takes a bounded part of them, so thousands of entries or a megabyte of text cannot freeze
// the window.
#include "catalogue/v2ray_link.h"
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/boot_controller.h"
#include "controllers/card_state.h"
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

    // What the cards lay out from one link: real values whole, a megabyte cut to a few characters.
    void cardLabelsAreBounded_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("badge");
        const QString huge(1 << 20, QLatin1Char('9'));
        const QString hugeWord(1 << 20, QLatin1Char('w'));
        const QString cut7 = QStringLiteral("9999999") + QChar(0x2026);
        QTest::newRow("real") << "vless://id@1.2.3.4:443?type=ws&security=tls#A"
                              << "1.2.3.4:443"
                              << "ws + tls"
                              << "VLESS";
        QTest::newRow("huge port") << "trojan://pw@1.2.3.4:" + huge << "1.2.3.4:" + cut7 << "tcp + tls"
                                   << "TROJAN";
        QTest::newRow("huge transport") << "vless://id@1.2.3.4:443?type=" + hugeWord << "1.2.3.4:443"
                                        << QString(31, QLatin1Char('w')) + QChar(0x2026) << "VLESS";
        QTest::newRow("huge scheme") << hugeWord + "://1.2.3.4:443"
                                     << "1.2.3.4:443" << QString(31, QLatin1Char('W')) + QChar(0x2026)
                                     << QString(31, QLatin1Char('W')) + QChar(0x2026);
    }
    void cardLabelsAreBounded() {
        QFETCH(QString, link);
        QFETCH(QString, endpoint);
        QFETCH(QString, type);
        QFETCH(QString, badge);
        const V2rayLink parsed = V2rayLink::parse(link);
        QCOMPARE(parsed.shortEndpoint(), endpoint);
        QCOMPARE(parsed.typeLabel(), type);
        QCOMPARE(parsed.badgeLabel(), badge);
    }

    void proxyPortIsBoundedOnTheCard_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("shown");
        QTest::newRow("real") << "443"
                              << "443";
        QTest::newRow("eight") << "12345678"
                               << "12345678";
        QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('1'))
                                    << QStringLiteral("1111111") + QChar(0x2026);
    }
    void proxyPortIsBoundedOnTheCard() {
        QFETCH(QString, port);
        QFETCH(QString, shown);
        CardState card;
        card.setPort(port);
        QCOMPARE(card.displayPort(), shown);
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

// The local catalogue service refuses records about things it does not hold.
#include "catalogue_server.h"
#include "client/http_connection.h"
#include "client_fixture.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QtTest>

using catalogue_service::CatalogueServer;

class TestNetCatalogueRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void impressionOfAnUnknownPromotionIsRefused_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("code"); // "" = stored
        QTest::newRow("demo promotion") << "21"
                                        << "";
        QTest::newRow("unknown id") << "999999"
                                    << "not_found";
        // The negative of an id that exists, so a lookup that dropped the sign would wrongly
        // accept it.
        QTest::newRow("negative id") << "-21"
                                     << "not_found";
    }
    void impressionOfAnUnknownPromotionIsRefused() {
        QFETCH(QString, id);
        QFETCH(QString, code);
        CatalogueServer server;
        // The server has to be running before baseUrl() is handed to the client fixture.
        QVERIFY(server.start(0));
        QVERIFY(server.loadDemoSeed());
        ClientFixture fixture(server.baseUrl());
        QVERIFY(runTask(httpConnection::con()->sendUserInfo("device-impressions", "")).ok());

        // A repeated report is stored again instead of being merged: the demo promotion has 1 row
        // after the first round and 2 after the second. A refused id stays at 0 rows in both.
        for (int round = 1; round <= 2; ++round) {
            const auto out = runTask(httpConnection::con()->AdsState(id.toLongLong()));
            if (code.isEmpty()) {
                QVERIFY2(out.ok(), qPrintable(out.errorText()));
            } else {
                // Requires an error reported by the service itself, so a failed connection cannot
                // pass for a refusal.
                QVERIFY2(out.apiError(), qPrintable(out.errorText()));
                QCOMPARE(out.apiError()->code, code);
            }
            QCOMPARE(server.storedRows("impressions")->size(), code.isEmpty() ? round : 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestNetCatalogueRecords)
#include "tst_net_catalogue_records.moc"

/*
 * Checks how the news controller counts unread messages and keeps its list in step with the
 * service. Static::news seeds the controller through onInit or seedFromStatic, and a message is
 * unread when its id is above the mark stored under PrefKeys::lastRead. markAllRead moves that
 * mark to the highest listed id, while refreshMessages and pull replace both the controller's list
 * and Static::news with the service's answer. Order matters in the tests: the fixture comes first,
 * then the stored mark and Static::news, and the controller is seeded last.
 */
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/news_controller.h"
#include "platform/pref_keys.h"
#include "platform/pref_store.h"
#include "test_http_server.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

News news(qint64 id, const QString &link = {}) {
    return News{id, QStringLiteral("Title %1").arg(id), QStringLiteral("Body"), link};
}

// The envelope of a news answer holding messages with these ids.
QByteArray newsAnswer(const QList<qint64> &ids) {
    // `data` has to be an array: an object in its place is what the failed-pull test uses as a bad
    // answer.
    QJsonArray data;
    for (qint64 id : ids)
        data.append(
            QJsonObject{{"id", id}, {"title", "T"}, {"content", ""}, {"inline", false}, {"link", ""}});
    return QJsonDocument(QJsonObject{{"success", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

} // namespace

class TestNews : public QObject {
    Q_OBJECT

    static std::optional<qint64> lastRead() {
        // Empty when no mark is stored, which differs from a stored 0.
        return StorageManager::prefs->getInt(PrefKeys::lastRead.key());
    }
    static QList<qint64> ids(const NewsController &c) {
        QList<qint64> out;
        for (const News &n : c.messages())
            out << n.id;
        return out;
    }

private Q_SLOTS:
    void unreadCounting_data() {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<std::optional<qint64>>("mark");
        QTest::addColumn<int>("unread");
        QTest::addColumn<qint64>("maxId");
        QTest::newRow("nothing read") << QList<qint64>{5, 9, 7} << std::optional<qint64>(0) << 3 << qint64(9);
        QTest::newRow("no mark stored")
            << QList<qint64>{5, 9, 7} << std::optional<qint64>() << 3 << qint64(9);
        QTest::newRow("some read") << QList<qint64>{5, 9, 7} << std::optional<qint64>(6) << 2 << qint64(9);
        QTest::newRow("mark above all") << QList<qint64>{5, 9} << std::optional<qint64>(12) << 0 << qint64(9);
        QTest::newRow("equal is read") << QList<qint64>{9} << std::optional<qint64>(9) << 0 << qint64(9);
        // Only -1 lies above -3, so one is unread. The highest id never drops below 0, so a list
        // of negative ids gives 0, not -1.
        QTest::newRow("negative ids") << QList<qint64>{-4, -1} << std::optional<qint64>(-3) << 1 << qint64(0);
        QTest::newRow("empty") << QList<qint64>{} << std::optional<qint64>(0) << 0 << qint64(0);
    }
    void unreadCounting() {
        QFETCH(QList<qint64>, ids);
        QFETCH(std::optional<qint64>, mark);
        QFETCH(int, unread);
        QFETCH(qint64, maxId);
        ClientFixture fixture;
        // Skipped for the empty mark, so that row runs with the preference absent and not with a 0
        // in it.
        if (mark)
            QCoro::waitFor(fixture.prefs()->setInt(PrefKeys::lastRead.key(), *mark));
        for (qint64 id : ids)
            Static::news << news(id);
        NewsController controller;
        controller.onInit();
        QCOMPARE(controller.unread(), unread);
        QCOMPARE(controller._maxId(), maxId);
    }

    void withoutAStoreEverythingIsUnread() {
        ClientFixture fixture;
        Static::news = {news(1), news(2)};
        fixture.process().detachStore();
        NewsController controller;
        controller.seedFromStatic();
        QCOMPARE(controller.unread(), 2);
        // With no store the mark can't be kept, and the count follows the store: it stays at 2,
        // though markAllRead still finishes.
        QCoro::waitFor(controller.markAllRead());
        QCOMPARE(controller.unread(), 2);
    }

    void bootThenMessagesPageThenPull() {
        TestHttpServer server;
        QList<qint64> served{9, 12};
        server.setHandler(
            [&served](const RecordedRequest &) { return CannedReply::json(newsAnswer(served)); });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("token");
        QCoro::waitFor(fixture.prefs()->setInt(PrefKeys::lastRead.key(), 0));
        Static::news = {news(5), news(9, "https://example.com/"), news(7)};

        NewsController controller;
        // Watches the model through the changes below and turns a wrong row signal into a test
        // failure, so it must outlive the refresh.
        QAbstractItemModelTester tester(controller.messagesModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        controller.onInit();
        QCOMPARE(controller.unread(), 3);
        QCOMPARE(controller.messagesModel()->index(1).data(NewsListModel::HasLinkRole).toBool(), true);
        QCOMPARE(controller.messagesModel()->index(0).data(NewsListModel::HasLinkRole).toBool(), false);

        // The Messages page's first frame.
        QCoro::waitFor(controller.markAllRead());
        // The mark is the highest id, not the last row's: with 5, 9, 7 a mark of 7 would leave 9
        // unread.
        QCOMPARE(lastRead(), std::optional<qint64>(9));
        QCOMPARE(controller.unread(), 0);

        // A pull: the row of message 9 stays the same row.
        const QPersistentModelIndex nine = controller.messagesModel()->index(1);
        // From 5, 9, 7 to 9, 12 the model must drop 5 and 7 and add 12. The persistent index then
        // follows message 9 from row 1 to row 0; a model reset would invalidate it.
        QSignalSpy resets(controller.messagesModel(), &QAbstractItemModel::modelReset);
        QCoro::waitFor(controller.refreshMessages());
        QCOMPARE(ids(controller), QList<qint64>({9, 12}));
        QCOMPARE(Static::news, controller.messages());
        QCOMPARE(controller.unread(), 1);
        QCOMPARE(nine.row(), 0);
        QCOMPARE(resets.size(), 0);
        QCoro::waitFor(controller.markAllRead());
        QCOMPARE(lastRead(), std::optional<qint64>(12));
        QCOMPARE(controller.unread(), 0);
        QCOMPARE(server.requests.last().path, QByteArray("/api/news"));
    }

    void aFailedPullEmptiesTheListAndKeepsTheMark() {
        TestHttpServer server;
        bool failing = true;
        // The failing answer reports success but carries an object instead of a list, which the
        // client must treat as a failure.
        server.setHandler([&failing](const RecordedRequest &) {
            return failing ? CannedReply::json(R"({"success":true,"data":{}})")
                           : CannedReply::json(newsAnswer({3, 8, 12}));
        });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("token");
        QCoro::waitFor(fixture.prefs()->setInt(PrefKeys::lastRead.key(), 9));
        Static::news = {news(9)};
        NewsController controller;
        controller.onInit();

        controller.pull();
        // pull only starts the refresh and returns, so this check must come before the event loop
        // runs; QTRY_VERIFY then spins it until the refresh is over.
        QVERIFY(controller.refreshing());
        QTRY_VERIFY(!controller.refreshing());
        QVERIFY(controller.messages().isEmpty());
        QVERIFY(Static::news.isEmpty());
        // An empty list has highest id 0; storing that as the mark would make old messages unread
        // again.
        QCOMPARE(lastRead(), std::optional<qint64>(9));
        QCOMPARE(controller.unread(), 0);

        // Only what is newer than the kept mark counts as unread.
        failing = false;
        QCoro::waitFor(controller.refreshMessages());
        QCOMPARE(controller.unread(), 1);
    }

    void anUnreachableServiceEmptiesTheList() {
        ClientFixture fixture(QStringLiteral("http://127.0.0.1:%1/").arg(TestHttpServer::refusedPort()));
        fixture.storeSessionToken("token");
        Static::news = {news(4)};
        NewsController controller;
        controller.onInit();
        // Proves there was something to lose, so the 0 at the end comes from the failed refresh.
        QCOMPARE(controller.unread(), 1);
        QCoro::waitFor(controller.refreshMessages());
        QVERIFY(controller.messages().isEmpty());
        QCOMPARE(controller.unread(), 0);
    }
};

QTEST_GUILESS_MAIN(TestNews)
#include "tst_news.moc"

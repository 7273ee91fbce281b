/*
 * Tests the proxy list controller with a page source that answers only when told to. Each load or
 * loadMore that gets past the controller's guards leaves a request open in FakeProxySource until
 * the test calls reply or fail with its index, so loading states can be checked midway and answers
 * can arrive in any order. Indexes start at 0 in each case and run on across both list kinds.
 * Latencies are not part of a proxy: the ping order takes them from the shared
 * ServerQualityService, where setLatency records them by host and port.
 */
#include "base/service_locator.h"
#include "controllers/proxy_controller.h"
#include "held_requests.h"
#include "platform/pref_store.h"
#include "process_fixture.h"
#include "quality/server_quality_service.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The arguments of one fetch, kept with the open request so a test can check which list and page
// were asked for.
struct ProxyFetch {
    QString kind;
    int page = 0;
};

// The controller's page source, answered by the test one request at a time.
class FakeProxySource : public HeldRequests<ProxyPage, ProxyFetch> {
public:
    // The returned function points back to this object, so the source has to outlive the
    // controller that holds it.
    ProxyController::Fetcher fetcher() {
        return [this](const QString &kind, int page) { return request({kind, page}); };
    }
};

// A fixed zone and hour keep the order independent of the machine; a higher d is a newer time.
QDateTime day(int d) {
    return QDateTime(QDate(2024, 5, d), QTime(10, 0), Qt::UTC);
}

// With the defaults, proxies tie on score and have no date, so both of those orders fall back to
// descending id. The address ends in the id, which lets setLatency pick out one proxy.
Proxy proxy(qint64 id, int percent = 50, std::optional<QDateTime> createdAt = std::nullopt) {
    Proxy p;
    p.id = id;
    p.address = QString("10.0.0.%1").arg(id);
    p.port = QStringLiteral("443");
    p.secret = QStringLiteral("ee00112233445566778899aabbccddeeff");
    p.percent = percent;
    p.createdAt = createdAt;
    return p;
}

// Because its proxies are all undated, the default time order shows ids {1, 2} as {2, 1}.
ProxyPage pageOf(const QList<qint64> &ids, bool hasMore) {
    ProxyPage p;
    for (qint64 id : ids)
        p.items << proxy(id);
    p.hasMore = hasMore;
    return p;
}

// Repeated ids are kept, which loadMoreMerges relies on.
QList<qint64> idsOf(const QList<Proxy> &list) {
    QList<qint64> ids;
    for (const Proxy &p : list)
        ids << p.id;
    return ids;
}

// Has to match the controller's message word for word, since the tests compare the whole text.
const QString kLoadError = QStringLiteral("Could not load the profile list. Check your connection.");

} // namespace

class TestProxyController : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessFixture> m_fixture;
    PrefStore *m_prefs = nullptr;
    std::unique_ptr<FakeProxySource> m_source;
    std::unique_ptr<ProxyController> m_ctl;
    // Each tester watches a model obtained from the controller, so cleanup clears these before it
    // destroys the controller.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;

    void setLatency(const QString &host, std::optional<int> ms) {
        // Waits until the value is recorded, so a sort on the next line already sees it. The port
        // is the one proxy() uses, and a null latency stands for a failed measurement.
        QCoro::waitFor(ServerQualityService::instance()->record(host, "443", ms));
    }

private Q_SLOTS:
    void init() {
        // Comes first because the controller and the quality service are used on top of what the
        // fixture sets up; cleanup takes things down in the reverse order.
        m_fixture = std::make_unique<ProcessFixture>();
        m_prefs = m_fixture->prefs();
        m_source = std::make_unique<FakeProxySource>();
        m_ctl = std::make_unique<ProxyController>();
        m_ctl->setFetcher(m_source->fetcher());
        for (auto *model : {m_ctl->myList(), m_ctl->ourList()})
            m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    }
    void cleanup() {
        m_testers.clear();
        m_ctl.reset();
        m_source.reset();
        m_prefs = nullptr;
        m_fixture.reset();
    }

    void loadFetchesOnceAndForceReplaces() {
        QCOMPARE(m_ctl->sort(), ProxySort::time);
        QVERIFY(m_ctl->hasMoreFor("my"));
        QCOMPARE(m_ctl->pageFor("my"), 0);

        // The task is kept here to check that it finishes. Elsewhere it is dropped, which does not
        // stop a QCoro coroutine.
        auto task = m_ctl->load("my");
        QVERIFY(m_ctl->loadingFor("my"));
        QVERIFY(!m_ctl->loadingFor("our"));
        QCOMPARE(m_source->count(), 1);
        QCOMPARE(m_source->at(0).kind, QString("my"));
        QCOMPARE(m_source->at(0).page, 1);
        ProxyPage first;
        first.items = {proxy(1, 50, day(1)), proxy(2), proxy(3, 50, day(3))};
        first.hasMore = true;
        m_source->reply(0, first);
        // The reply resumes the controller directly, so no event loop has to run before the result
        // can be checked.
        QVERIFY(task.isReady());
        QVERIFY(!m_ctl->loadingFor("my"));
        // Sorted by the current order (newest first, undated last).
        QCOMPARE(idsOf(m_ctl->listFor("my")), (QList<qint64>{3, 1, 2}));
        QCOMPARE(m_ctl->pageFor("my"), 1);
        QVERIFY(m_ctl->hasMoreFor("my"));

        // The list is already loaded, so a plain load sends nothing. reloadList asks for page 1
        // again, and its answer replaces {3, 1, 2} with {7} instead of merging.
        m_ctl->load("my");
        QCOMPARE(m_source->count(), 1);
        m_ctl->reloadList("my");
        QCOMPARE(m_source->count(), 2);
        QCOMPARE(m_source->at(1).page, 1);
        m_source->reply(1, pageOf({7}, false));
        QCOMPARE(idsOf(m_ctl->listFor("my")), QList<qint64>{7});
        QVERIFY(!m_ctl->hasMoreFor("my"));
        QCOMPARE(m_ctl->pageFor("my"), 1);
    }

    // Force skips the check for an already loaded list, not the one for a load in progress. Both
    // extra calls are dropped, so the count stays at 1 even after the reply.
    void loadDuringLoadIsIgnoredEvenForced() {
        m_ctl->load("our");
        m_ctl->load("our", true);
        m_ctl->reloadList("our");
        QCOMPARE(m_source->count(), 1);
        m_source->reply(0, pageOf({1}, true));
        QCOMPARE(m_source->count(), 1); // nothing was queued
        QVERIFY(!m_ctl->loadingFor("our"));
    }

    void kindsAreIndependent() {
        m_ctl->load("my");
        m_ctl->load("our");
        QCOMPARE(m_source->count(), 2);
        QCOMPARE(m_source->at(1).kind, QString("our"));
        // Answers the second request while the first is still open: "our" fills and "my" must stay
        // loading and empty.
        m_source->reply(1, pageOf({5}, true));
        QCOMPARE(idsOf(m_ctl->listFor("our")), QList<qint64>{5});
        QVERIFY(m_ctl->loadingFor("my"));
        QVERIFY(m_ctl->listFor("my").isEmpty());
        // Any other text reads the "my" state.
        QVERIFY(m_ctl->loadingFor("anything"));
        QCOMPARE(m_ctl->listModel("anything"), m_ctl->myList());
        QCOMPARE(m_ctl->listModel("our"), m_ctl->ourList());
        m_source->reply(0, pageOf({6}, false));
        QCOMPARE(idsOf(m_ctl->listFor("anything")), QList<qint64>{6});
    }

    void failureSetsTheSharedError() {
        m_ctl->load("our");
        m_source->reply(0, pageOf({1, 2}, true));

        QSignalSpy errorSpy(m_ctl.get(), &ProxyController::errorChanged);
        // Must be set up before the failure happens. It also makes the test fail if the message
        // never comes.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^ProxyController\\.load\\(our\\) failed: .*offline"));
        m_ctl->reloadList("our");
        m_source->fail(1);
        QCOMPARE(m_ctl->error(), std::optional<QString>(kLoadError));
        QCOMPARE(m_ctl->errorText(), kLoadError);
        // One signal only: the reload began with no error to clear, so just the failure changed
        // the value.
        QCOMPARE(errorSpy.size(), 1);
        // The list on screen keeps what it had.
        QCOMPARE(idsOf(m_ctl->listFor("our")), (QList<qint64>{2, 1}));
        QCOMPARE(m_ctl->pageFor("our"), 1);
        QVERIFY(m_ctl->hasMoreFor("our"));
        QVERIFY(!m_ctl->loadingFor("our"));

        // Shared: the empty "my" list sees it too; a load of "my" that sends a request clears it.
        QVERIFY(m_ctl->listFor("my").isEmpty());
        // The error goes when the request is sent, not when it succeeds; the request is still open
        // at the next check.
        m_ctl->load("my");
        QCOMPARE(m_ctl->error(), std::nullopt);
        QCOMPARE(m_ctl->errorText(), QString());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ProxyController\\.load\\(my\\) failed: "));
        m_source->fail(2);
        QCOMPARE(m_ctl->errorText(), kLoadError);
        // A load that sends nothing leaves it.
        m_ctl->load("our");
        QCOMPARE(m_ctl->errorText(), kLoadError);
    }

    void loadMoreMerges() {
        m_ctl->load("my");
        m_source->reply(0, pageOf({9, 8}, true));
        m_ctl->setSort(ProxySort::score); // all ratings equal: by descending id

        m_ctl->loadMore("my");
        m_ctl->loadMore("my"); // guarded
        QCOMPARE(m_source->count(), 2);
        QCOMPARE(m_source->at(1).page, 2);
        QVERIFY(m_ctl->loadingMoreFor("my"));
        // An id repeated within the new page enters twice; one already listed does not.
        m_source->reply(1, pageOf({8, 3, 3, 10}, true));
        // The list held {9, 8}. The new page's 8 is dropped, both 3s and the 10 join, and the
        // merged five are sorted again. New items are compared with the list as it was before the
        // page, which is why 3 appears twice.
        QCOMPARE(idsOf(m_ctl->listFor("my")), (QList<qint64>{10, 9, 8, 3, 3}));
        QCOMPARE(m_ctl->pageFor("my"), 2);
        QVERIFY(!m_ctl->loadingMoreFor("my"));

        // Only known ids: the page counter and hasMore still move.
        m_ctl->loadMore("my");
        // Had the counter stood still because nothing was added, the next loadMore would have
        // asked for the same page again.
        m_source->reply(2, pageOf({9}, false));
        QCOMPARE(m_ctl->listFor("my").size(), 5);
        QCOMPARE(m_ctl->pageFor("my"), 3);
        QVERIFY(!m_ctl->hasMoreFor("my"));
        // hasMore is now false, so no fourth request goes out.
        m_ctl->loadMore("my");
        QCOMPARE(m_source->count(), 3);
    }

    // A failed further page keeps the list, the page number and the empty error text, and frees
    // the loading flag so that the same page can be tried again.
    void loadMoreFailureAndGuards() {
        m_ctl->load("our");
        m_ctl->loadMore("our"); // not during a load
        QCOMPARE(m_source->count(), 1);
        m_source->reply(0, pageOf({2, 1}, true));
        m_ctl->loadMore("our");
        m_source->fail(1); // silent
        QCOMPARE(m_ctl->errorText(), QString());
        QCOMPARE(idsOf(m_ctl->listFor("our")), (QList<qint64>{2, 1}));
        QCOMPARE(m_ctl->pageFor("our"), 1);
        QVERIFY(!m_ctl->loadingMoreFor("our"));
        m_ctl->loadMore("our");
        QCOMPARE(m_source->at(2).page, 2); // the same page again
    }

    // A reload may start while a further page is open, and from then on that page's answer is
    // void. If it were merged, id 3 would turn up in the new list and the page number would move
    // to 2.
    void forcedReloadSupersedesARunningFurtherPage() {
        m_ctl->load("my");
        m_source->reply(0, pageOf({5, 4}, true));
        m_ctl->loadMore("my");   // request 1: page 2
        m_ctl->reloadList("my"); // request 2: page 1
        QCOMPARE(m_source->count(), 3);
        // The newer request is answered first, so the stale answer arrives after the new list is
        // in place.
        m_source->reply(2, pageOf({6, 5}, true));
        m_source->reply(1, pageOf({3}, true)); // belongs to the replaced list
        QCOMPARE(idsOf(m_ctl->listFor("my")), (QList<qint64>{6, 5}));
        QCOMPARE(m_ctl->pageFor("my"), 1);
        QVERIFY(!m_ctl->loadingMoreFor("my"));
        // The dropped page must not leave the loading guard set: this call goes out and asks for
        // page 2 of the new list.
        m_ctl->loadMore("my");
        QCOMPARE(m_source->at(3).page, 2);
    }

    void orders_data() {
        // The order travels as an int and is cast back to ProxySort in orders().
        QTest::addColumn<int>("sort");
        QTest::addColumn<QList<Proxy>>("proxies");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("score, ties by higher id")
            << int(ProxySort::score) << QList<Proxy>{proxy(1, 50), proxy(2, 90), proxy(3, 50), proxy(4, 100)}
            << QList<qint64>{4, 2, 3, 1};
        // 3 is newest; 5 and 1 share a day, so the higher id leads; 4 and 2 have no date and
        // follow, again by higher id.
        QTest::newRow("time, newest first, ties by id, undated last by id")
            << int(ProxySort::time)
            << QList<Proxy>{proxy(1, 0, day(2)), proxy(2), proxy(3, 0, day(3)), proxy(4), proxy(5, 0, day(2))}
            << QList<qint64>{3, 5, 1, 4, 2};
        // 10.0.0.1 -> 80, 10.0.0.2 -> 40, 10.0.0.3 -> 80; 10.0.0.5 only failures; others unmeasured.
        // Equal latencies have no tie-break: they keep the order they had.
        QTest::newRow("ping, lowest first, unmeasured last")
            << int(ProxySort::ping)
            << QList<Proxy>{proxy(4), proxy(1), proxy(5), proxy(2), proxy(3), proxy(6)}
            << QList<qint64>{2, 1, 3, 4, 5, 6};
        // The input has 3 before 1 and 6 before 4, and both pairs must come out that way, so the
        // sort has to be stable and must not fall back to ids.
        QTest::newRow("ping, ties keep their order")
            << int(ProxySort::ping) << QList<Proxy>{proxy(6), proxy(3), proxy(4), proxy(1)}
            << QList<qint64>{3, 1, 6, 4};
    }
    void orders() {
        QFETCH(int, sort);
        QFETCH(QList<Proxy>, proxies);
        QFETCH(QList<qint64>, expected);
        setLatency("10.0.0.1", 80);
        setLatency("10.0.0.2", 40);
        setLatency("10.0.0.3", 80);
        setLatency("10.0.0.5", std::nullopt);
        // The latencies are looked up while sorting, so they have to be recorded before this call.
        QCOMPARE(idsOf(ProxyController::sorted(proxies, ProxySort(sort))), expected);
    }

    void setSortReordersBothListsAsRowMoves() {
        setLatency("10.0.0.1", 300);
        setLatency("10.0.0.2", 20);
        m_ctl->load("my");
        ProxyPage my;
        my.items = {proxy(1, 90, day(1)), proxy(2, 10, day(2)), proxy(3, 50, day(3))};
        m_source->reply(0, my);
        m_ctl->load("our");
        m_source->reply(1, pageOf({4, 5}, false));
        QCOMPARE(idsOf(m_ctl->listFor("my")), (QList<qint64>{3, 2, 1}));

        QSignalSpy reset(m_ctl->myList(), &QAbstractItemModel::modelReset);
        QSignalSpy moved(m_ctl->myList(), &QAbstractItemModel::rowsMoved);
        QSignalSpy inserted(m_ctl->myList(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(m_ctl->myList(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy sortSpy(m_ctl.get(), &ProxyController::sortChanged);
        // Follows its proxy only if the model reports real row moves. A reset, or a removal
        // followed by an insertion, would leave it invalid.
        QPersistentModelIndex card(m_ctl->myList()->index(0)); // proxy 3

        m_ctl->setSort(ProxySort::score);
        QCOMPARE(idsOf(m_ctl->listFor("my")), (QList<qint64>{1, 3, 2}));
        // Equal scores fall back to descending id, the order the undated proxies already had, so
        // nothing changes here.
        QCOMPARE(idsOf(m_ctl->listFor("our")), (QList<qint64>{5, 4}));
        QCOMPARE(m_ctl->sortIndex(), int(ProxySort::score));
        QCOMPARE(card.data(ProxyListModel::IdRole).toLongLong(), 3);
        QCOMPARE(card.row(), 1);

        m_ctl->setSort(ProxySort::ping);
        // 2 was measured at 20 and 1 at 300; 3 has no measurement and goes last.
        QCOMPARE(idsOf(m_ctl->listFor("my")), (QList<qint64>{2, 1, 3}));
        // Setting the current order again must not signal: the two real changes account for the
        // count of 2.
        m_ctl->setSort(int(ProxySort::ping)); // unchanged
        QCOMPARE(sortSpy.size(), 2);
        QCOMPARE(m_source->count(), 2); // no request
        QCOMPARE(reset.size(), 0);
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(removed.size(), 0);
        QVERIFY(moved.size() > 0);
    }

    void rolesCarryWhatTheCardNeeds() {
        m_ctl->load("our");
        ProxyPage page;
        page.items = {proxy(7, 87, day(1))};
        m_source->reply(0, page);
        ProxyListModel *model = m_ctl->ourList();
        QCOMPARE(model->kind(), QString("our"));
        QCOMPARE(model->count(), 1);
        const QHash<int, QByteArray> names = model->roleNames();
        // Roles are looked up by the names a QML delegate would use. A missing name gives -1, so
        // the comparison that uses it fails.
        const auto role = [&](const QByteArray &name) { return names.key(name, -1); };
        const QModelIndex row = model->index(0);
        QCOMPARE(row.data(role("id")).toLongLong(), 7);
        QCOMPARE(row.data(role("address")).toString(), QString("10.0.0.7"));
        QCOMPARE(row.data(role("port")).toString(), QString("443"));
        QCOMPARE(row.data(role("secret")).toString(), page.items[0].secret);
        QCOMPARE(row.data(role("percent")).toInt(), 87);
        QCOMPARE(row.data(role("createdAt")).toDateTime(), day(1));
        // The link carries the secret without its first two characters, while the secret role
        // returns it whole.
        QCOMPARE(row.data(role("link")).toString(),
                 QString("tg://proxy?server=10.0.0.7&port=443&secret=00112233445566778899aabbccddeeff"));
        QCOMPARE(row.data(role("proxy")).value<Proxy>(), page.items[0]);
    }

    void changedRecordsUpdateInPlace() {
        m_ctl->load("my");
        m_source->reply(0, pageOf({2, 1}, true));
        QSignalSpy changed(m_ctl->myList(), &QAbstractItemModel::dataChanged);
        ProxyPage again = pageOf({2, 1}, true);
        // Item 1 of the reply is id 1, which sits in row 1. Under the time order a new percent
        // does not move it, so the reload should come down to one dataChanged for that row.
        again.items[1].percent = 99;
        m_ctl->reloadList("my");
        m_source->reply(1, again);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        // Tests that the role is among those reported, not that it is the only one.
        QVERIFY(changed[0][2].value<QList<int>>().contains(ProxyListModel::PercentRole));
    }
};

QTEST_GUILESS_MAIN(TestProxyController)
#include "tst_proxy_controller.moc"

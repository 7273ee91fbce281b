/*
 * Drives the V2Ray list controller through a page source that holds every request until the test
 * answers it, so overlapping loads, order changes and failures can be played in a chosen sequence.
 * Requests are numbered from 0 as they arrive; reply(n) and fail(n) settle one, and its effects
 * are checked straight afterwards without running an event loop. Separate tests read configs and
 * pages from JSON, and one fetches a page through a local HTTP server. init() builds fixture,
 * source, controller and model tester in that order; cleanup() takes them down in reverse.
 */
#include "base/service_locator.h"
#include "catalogue/errors.h"
#include "catalogue/v2ray_config.h"
#include "client/pages.h"
#include "client_fixture.h"
#include "controllers/v2ray_controller.h"
#include "held_requests.h"
#include "platform/pref_store.h"
#include "process_fixture.h"
#include "quality/server_quality_service.h"
#include "sealing.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The arguments of one request, kept so that a test can check through at(n) which page, size and
// order were asked for.
struct V2rayFetch {
    int page = 0;
    int perPage = 0;
    ProxySort sort = ProxySort::time;
};

// The controller's page source, answered by the test one request at a time.
class FakeV2raySource : public HeldRequests<V2rayPage, V2rayFetch> {
public:
    // The returned function points back at this source, so the source must outlive the controller
    // that holds it.
    V2rayController::Fetcher fetcher() {
        return [this](int page, int perPage, ProxySort sort) { return request({page, perPage, sort}); };
    }
};

V2rayConfig cfg(qint64 id, const QString &link = QString(), int percent = 50,
                std::optional<QDateTime> createdAt = std::nullopt) {
    // An empty link selects the default, so rows can pass {} for it. A config that really has no
    // link cannot be made with this helper.
    return V2rayConfig::make(id, link.isEmpty() ? QString("vless://u@10.0.0.%1:443#n").arg(id) : link,
                             percent, createdAt);
}

V2rayPage pageOf(const QList<qint64> &ids, bool hasMore) {
    V2rayPage p;
    for (qint64 id : ids)
        p.items << cfg(id);
    p.hasMore = hasMore;
    return p;
}

// Keeps the order of the list, so comparing ids checks the sorting as well as the content.
QList<qint64> idsOf(const QList<V2rayConfig> &list) {
    QList<qint64> ids;
    for (const V2rayConfig &c : list)
        ids << c.id;
    return ids;
}

// JSON written with single quotes, for readability.
QString j(const char *text) {
    // Every single quote is turned, so the text itself cannot contain an apostrophe.
    return QString::fromUtf8(text).replace('\'', '"');
}

// Fixed to UTC so that the dates and their order do not depend on the machine's time zone.
QDateTime day(int d) {
    return QDateTime(QDate(2024, 5, d), QTime(10, 0), Qt::UTC);
}

} // namespace

class TestV2rayController : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessFixture> m_fixture;
    // Belongs to the fixture, so cleanup() clears it before the fixture goes.
    PrefStore *m_prefs = nullptr;
    std::unique_ptr<FakeV2raySource> m_source;
    std::unique_ptr<V2rayController> m_ctl;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    void setLatency(const QString &host, const QString &port, std::optional<int> ms) {
        // Waits until the measurement is recorded, so that a sort right after it already sees the
        // value. No value stands for a failed measurement.
        QCoro::waitFor(ServerQualityService::instance()->record(host, port, ms));
    }

private Q_SLOTS:
    void init() {
        m_fixture = std::make_unique<ProcessFixture>();
        m_prefs = m_fixture->prefs();
        m_source = std::make_unique<FakeV2raySource>();
        m_ctl = std::make_unique<V2rayController>();
        // Set before any load, so that each request ends up in the source and waits there for an
        // answer.
        m_ctl->setFetcher(m_source->fetcher());
        // Checks the model's structure as its signals arrive and reports a breach as a test
        // failure, so each test that changes the list also verifies its row inserts and moves.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_ctl->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup() {
        // The tester watches the controller's model and the controller's fetcher points into the
        // source, so each goes before the thing it depends on.
        m_tester.reset();
        m_ctl.reset();
        m_source.reset();
        m_prefs = nullptr;
        m_fixture.reset();
    }

    // -- records --------------------------------------------------------------------------

    void readsConfigs_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QVariant>("hint");
        QTest::addColumn<QDateTime>("createdAt");
        // Left without its closing brace so that each row can append a field. The blanks around
        // the link are there to be trimmed.
        const QString base = j("'id': 7, 'link': ' vless://u@h:443#x '");
        QTest::newRow("trimmed link, fraction truncated")
            << "{" + base + j(", 'percent': 87.9}") << "vless://u@h:443#x" << 87 << QVariant() << QDateTime();
        // -3.7 becomes -3, not -4, and a negative percent is not raised to 0.
        QTest::newRow("negative fraction toward zero")
            << "{" + base + j(", 'percent': -3.7}") << "vless://u@h:443#x" << -3 << QVariant() << QDateTime();
        // Null counts as a missing value: 0 for the percent, empty text for the link.
        QTest::newRow("null percent and link")
            << j("{'id': 7, 'percent': null, 'link': null}") << "" << 0 << QVariant() << QDateTime();
        QTest::newRow("country hint") << "{" + base + j(", 'country': 'DE'}") << "vless://u@h:443#x" << 0
                                      << QVariant("DE") << QDateTime();
        // Without an offset the time is taken as local, so the expected value is local as well.
        QTest::newRow("blank date and time")
            << "{" + base + j(", 'created_at': '2024-05-01 10:00:00'}") << "vless://u@h:443#x" << 0
            << QVariant() << QDateTime(QDate(2024, 5, 1), QTime(10, 0));
        // 10:00 at +02:00 is 08:00 UTC, and the fraction .5 is 500 milliseconds.
        QTest::newRow("fraction and offset")
            << "{" + base + j(", 'created_at': '2024-05-01T10:00:00.5+02:00'}") << "vless://u@h:443#x" << 0
            << QVariant() << QDateTime(QDate(2024, 5, 1), QTime(8, 0, 0, 500), Qt::UTC);
        // A date alone means midnight local time.
        QTest::newRow("date only") << "{" + base + j(", 'created_at': '2024-05-01'}") << "vless://u@h:443#x"
                                   << 0 << QVariant() << QDateTime(QDate(2024, 5, 1), QTime(0, 0));
        // A date that cannot be read costs just the date; the rest of the config is still used.
        QTest::newRow("unparsable date is none") << "{" + base + j(", 'created_at': 'yesterday'}")
                                                 << "vless://u@h:443#x" << 0 << QVariant() << QDateTime();
        // A number is not taken as seconds since 1970, even where it would make a plausible date.
        QTest::newRow("number date is none") << "{" + base + j(", 'created_at': 1714557600}")
                                             << "vless://u@h:443#x" << 0 << QVariant() << QDateTime();
    }
    void readsConfigs() {
        QFETCH(QString, json);
        QFETCH(QString, link);
        QFETCH(int, percent);
        QFETCH(QVariant, hint);
        QFETCH(QDateTime, createdAt);
        const V2rayConfig c = V2rayConfig::fromMap(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(c.id, 7);
        QCOMPARE(c.link, link);
        QCOMPARE(c.percent, percent);
        QCOMPARE(c.countryHintValue(), hint);
        QCOMPARE(c.createdAtValue(), createdAt);
        // The parsed form has to come from the trimmed link, not from the raw text.
        QCOMPARE(c.parsed, V2rayLink::parse(link));
    }

    void readsPages_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QList<qint64>>("ids"); // empty with error: the page fails
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("fails");
        const QString a = j("{'id': 1, 'link': 'vless://a@h:1'}");
        // A link of blanks is empty after trimming, so this item is left out without failing the
        // page: of ids 1, 2 and 3, 1 and 3 remain.
        const QString b = j("{'id': 2, 'link': '   '}");
        const QString c = j("{'id': 3, 'link': 'trojan://p@h:2'}");
        QTest::newRow("object")
            << QString(j("{'items': [%1, %2, %3], 'page': 1, 'total': 3, 'has_more': true}")).arg(a, b, c)
            << QList<qint64>{1, 3} << true << false;
        // Null is accepted for has_more and page, and has_more then reads as false.
        QTest::newRow("has_more null") << QString(j("{'items': [%1], 'has_more': null, 'page': null}")).arg(a)
                                       << QList<qint64>{1} << false << false;
        // A bare array has no place for has_more, so it counts as the last page.
        QTest::newRow("bare array") << QString("[%1, %2, %3]").arg(a, b, c) << QList<qint64>{1, 3} << false
                                    << false;
        // One bad item fails the whole page, even though the item before it is valid.
        QTest::newRow("id missing") << QString(j("{'items': [%1, {'link': 'x://y'}]}")).arg(a)
                                    << QList<qint64>{} << false << true;
        QTest::newRow("id text") << j("{'items': [{'id': '1', 'link': 'x://y'}]}") << QList<qint64>{} << false
                                 << true;
        // An id must be a whole number. It is not truncated as a percent is, since that would make
        // it the id of another config.
        QTest::newRow("id fraction") << j("{'items': [{'id': 1.5, 'link': 'x://y'}]}") << QList<qint64>{}
                                     << false << true;
        QTest::newRow("link not text")
            << j("{'items': [{'id': 1, 'link': 5}]}") << QList<qint64>{} << false << true;
        QTest::newRow("page not integer")
            << j("{'items': [], 'page': '1'}") << QList<qint64>{} << false << true;
        // The number 1 is not taken for true.
        QTest::newRow("has_more not bool")
            << j("{'items': [], 'has_more': 1}") << QList<qint64>{} << false << true;
        QTest::newRow("items missing") << j("{'page': 1}") << QList<qint64>{} << false << true;
        QTest::newRow("item not object") << j("[1]") << QList<qint64>{} << false << true;
        QTest::newRow("text payload") << j("'hello'") << QList<qint64>{} << false << true;
    }
    void readsPages() {
        QFETCH(QString, json);
        QFETCH(QList<qint64>, ids);
        QFETCH(bool, hasMore);
        QFETCH(bool, fails);
        // A JSON document has an object or array at its top, so the payload is wrapped in an array
        // and taken out again. This lets the "text payload" row pass a plain string.
        const QJsonValue payload = QJsonDocument::fromJson("[" + json.toUtf8() + "]").array().at(0);
        // Both paths check `fails`: a page that reads must not have been expected to fail, and
        // FormatError is the one exception accepted as the expected failure.
        try {
            const V2rayPage page = V2rayPage::fromJson(payload);
            QVERIFY(!fails);
            QCOMPARE(idsOf(page.items), ids);
            QCOMPARE(page.hasMore, hasMore);
        } catch (const FormatError &e) {
            QVERIFY2(fails, e.what());
        }
    }

    void fetchesPagesFromTheService_data() {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("sortField");
        QTest::addColumn<int>("payload"); // 0 plain, 1 encrypted, 2 undecryptable
        QTest::newRow("score, plain") << int(ProxySort::score) << "score" << 0;
        QTest::newRow("time, encrypted") << int(ProxySort::time) << "time" << 1;
        // Ping comes from measurements on the device, so the service is asked for its time order
        // instead.
        QTest::newRow("ping asks for time") << int(ProxySort::ping) << "time" << 0;
        QTest::newRow("undecryptable payload fails") << int(ProxySort::time) << "time" << 2;
    }
    void fetchesPagesFromTheService() {
        QFETCH(int, sort);
        QFETCH(QString, sortField);
        QFETCH(int, payload);
        const QByteArray page = j("{'items': [{'id': 3, 'link': 'vless://u@h:1#a'}, {'id': 4, 'link': ''}], "
                                  "'page': 2, 'has_more': true}")
                                    .toUtf8();
        QByteArray data = page;
        // The sealed page takes the place of the plain object inside the same reply, so the client
        // has to tell the two forms apart by the "encrypted" field.
        if (payload == 1)
            data = "{\"encrypted\":\"" + sealing::sealPayload(page).toLatin1() + "\"}";
        else if (payload == 2)
            data = "{\"encrypted\":\"AAAA\"}";
        TestHttpServer server;
        // Gives the same answer to every request, so a repeated request would go unnoticed but for
        // the count checked below.
        server.setHandler([&](const RecordedRequest &) {
            return CannedReply::json("{\"success\":true,\"data\":" + data + "}");
        });
        // Points the client at the local server. The token stored next is what must come back in
        // the Authorization header.
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken("tok-1");

        const auto out = runTask(fetchV2rayPage(2, 20, ProxySort(sort)));
        // Holds for the undecryptable row too: a payload that cannot be opened is not asked for
        // again.
        QCOMPARE(server.requests.size(), 1);
        const RecordedRequest r = server.requests.first();
        QCOMPARE(r.path, QByteArray("/api/v2ray"));
        QCOMPARE(r.field("page"), QString("2"));
        QCOMPARE(r.field("per_page"), QString("20"));
        QCOMPARE(r.field("sort"), sortField);
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-1"));
        // The failing row ends here because it has no page to look at.
        if (payload == 2) {
            QVERIFY(out.finished && out.error);
            return;
        }
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        // Config 4 has an empty link and is dropped on this path as well.
        QCOMPARE(idsOf(out.value->items), QList<qint64>{3});
        QVERIFY(out.value->hasMore);
    }

    // -- first page -------------------------------------------------------------------------

    void loadFetchesOnceAndReloadReplaces() {
        QSignalSpy loading(m_ctl.get(), &V2rayController::loadingChanged);
        // The request goes out before load() returns, which is why the state can be checked right
        // away. The returned task is kept to see when it completes.
        auto first = m_ctl->load();
        QVERIFY(m_ctl->loading());
        QCOMPARE(m_source->count(), 1);
        QCOMPARE(m_source->at(0).page, 1);
        QCOMPARE(m_source->at(0).perPage, 20);
        QCOMPARE(m_source->at(0).sort, ProxySort::time);
        m_source->reply(0, pageOf({3, 2, 1}, true));
        QVERIFY(first.isReady());
        QVERIFY(!m_ctl->loading());
        // One change when loading starts and one when it ends.
        QCOMPARE(loading.size(), 2);
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{3, 2, 1}));
        QCOMPARE(m_ctl->page(), 1);
        QVERIFY(m_ctl->hasMore());

        // A shown list is not fetched again...
        m_ctl->load();
        QCOMPARE(m_source->count(), 1);
        // ...unless forced.
        m_ctl->reload();
        QCOMPARE(m_source->count(), 2);
        QCOMPARE(m_source->at(1).page, 1);
        m_source->reply(1, pageOf({5, 3}, false));
        // A reload replaces the list and does not merge: 2 and 1 are gone although the new page
        // does not mention them.
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{5, 3}));
        QVERIFY(!m_ctl->hasMore());
    }

    void reloadDuringLoadRunsExactlyOneMore() {
        m_ctl->load();
        m_ctl->reload();
        // A second reload while one is waiting adds nothing, because the controller remembers that
        // a reload is due, not how many were asked for.
        m_ctl->reload();
        m_ctl->load(); // not forced: nothing queued by it
        QCOMPARE(m_source->count(), 1);
        QVERIFY(m_ctl->reloadPending());

        m_source->reply(0, pageOf({1}, true));
        // The running answer is applied, and the one queued reload starts at once.
        QCOMPARE(idsOf(m_ctl->items()), QList<qint64>{1});
        QCOMPARE(m_source->count(), 2);
        QVERIFY(m_ctl->loading());
        QVERIFY(!m_ctl->reloadPending());

        m_source->reply(1, pageOf({2, 1}, false));
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{2, 1}));
        // Still two requests: the queued reload was used up when it started and does not repeat
        // itself.
        QCOMPARE(m_source->count(), 2);
        QVERIFY(!m_ctl->loading());
    }

    void scoreOrderDuringLoadDropsTheStaleAnswer() {
        m_ctl->load();
        QCOMPARE(m_source->at(0).sort, ProxySort::time);
        m_ctl->setSort(ProxySort::score);
        QCOMPARE(m_source->count(), 1); // queued behind the running load

        QSignalSpy loading(m_ctl.get(), &V2rayController::loadingChanged);
        m_source->reply(0, pageOf({1, 2}, true));
        // The answer was asked for in time order, which is no longer wanted, so it is neither
        // shown nor counted as a failure.
        QVERIFY(m_ctl->items().isEmpty());
        QVERIFY(!m_ctl->loadFailed());
        // Loading again within the same step that ended the dropped load.
        QVERIFY(m_ctl->loading());
        QCOMPARE(m_source->count(), 2);
        QCOMPARE(m_source->at(1).sort, ProxySort::score);
        // A new order starts again from the first page, since page numbers of one order mean
        // nothing in another.
        QCOMPARE(m_source->at(1).page, 1);

        m_source->reply(1, pageOf({9, 4}, false));
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{9, 4})); // the service's order is kept
        QVERIFY(!m_ctl->loading());
    }

    // A failure of a request whose order has been given up raises no error state, and the queued
    // score request still starts.
    void staleFailureIsIgnored() {
        m_ctl->load();
        m_ctl->setSort(ProxySort::score);
        m_source->fail(0);
        QVERIFY(!m_ctl->loadFailed());
        QCOMPARE(m_source->count(), 2);
    }

    void failedFirstPage() {
        // Has to be announced before the failure, because the message is logged while fail() runs.
        // If it never comes, Qt Test fails the test.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^V2rayController\\.load failed: .*offline"));
        m_ctl->load();
        m_source->fail(0);
        QVERIFY(m_ctl->loadFailed());
        QVERIFY(!m_ctl->loading());
        // Nothing was loaded, so the page stays 0 and the next one to ask for is still page 1.
        QCOMPARE(m_ctl->page(), 0);

        // A successful retry clears it.
        m_ctl->reload();
        // The error state goes as soon as the retry starts, before its answer is known.
        QVERIFY(!m_ctl->loadFailed());
        m_source->reply(1, pageOf({1}, true));
        QVERIFY(!m_ctl->loadFailed());

        // With a list shown, a failure keeps it and shows no error state.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^V2rayController\\.load failed: "));
        m_ctl->reload();
        m_source->fail(2);
        QVERIFY(!m_ctl->loadFailed());
        QCOMPARE(idsOf(m_ctl->items()), QList<qint64>{1});
        // The failed reload leaves the paging state alone too, so the user can still scroll on
        // from the list that is shown.
        QVERIFY(m_ctl->hasMore());
    }

    // -- further pages ----------------------------------------------------------------------

    void loadMoreMergesWithoutDuplicates() {
        m_ctl->loadMore(); // allowed on an empty list while hasMore starts true
        QCOMPARE(m_source->count(), 1);
        // The page asked for is page() + 1, and page() is 0 before anything is loaded.
        QCOMPARE(m_source->at(0).page, 1);
        m_source->reply(0, pageOf({5, 4}, true));
        QCOMPARE(m_ctl->page(), 1);

        m_ctl->loadMore();
        m_ctl->loadMore(); // guarded while one runs
        QCOMPARE(m_source->count(), 2);
        QCOMPARE(m_source->at(1).page, 2);
        QVERIFY(m_ctl->loadingMore());
        m_source->reply(1, pageOf({4, 3, 2}, true));
        // Config 4 is in both pages, as can happen when a new entry shifts the service's list
        // between requests. It keeps its place, and 3 and 2 are appended.
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{5, 4, 3, 2}));
        QCOMPARE(m_ctl->page(), 2);

        // Only known ids: nothing added, but the page and hasMore move on.
        m_ctl->loadMore();
        m_source->reply(2, pageOf({5, 2}, false));
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{5, 4, 3, 2}));
        QCOMPARE(m_ctl->page(), 3);
        QVERIFY(!m_ctl->hasMore());
        // hasMore is now false, so no fourth request goes out and the flag stays off.
        m_ctl->loadMore();
        QCOMPARE(m_source->count(), 3);
        QVERIFY(!m_ctl->loadingMore());
    }

    void loadMoreFailureChangesNothing() {
        m_ctl->load();
        m_source->reply(0, pageOf({2, 1}, true));
        m_ctl->loadMore();
        m_source->fail(1);
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{2, 1}));
        QCOMPARE(m_ctl->page(), 1);
        QVERIFY(!m_ctl->loadingMore());
        m_ctl->loadMore(); // the same page is asked again
        // The page number moves on success alone: it is still 1, so page 2 is asked for again and
        // no page is skipped.
        QCOMPARE(m_source->at(2).page, 2);
    }

    void loadMoreWaitsForLoadAndIsDroppedByAnOrderChange() {
        m_ctl->load();
        m_ctl->loadMore();
        // While the first page loads, loadMore() is ignored and not queued; further down it has to
        // be called again.
        QCOMPARE(m_source->count(), 1);
        m_source->reply(0, pageOf({2, 1}, true));

        m_ctl->loadMore(); // request 1: page 2, time order
        // A running further page does not hold up a change to score order: it is given up, its
        // flag is cleared and page 1 is requested at once.
        m_ctl->setSort(ProxySort::score);
        QVERIFY(!m_ctl->loadingMore());
        QCOMPARE(m_source->count(), 3); // request 2: page 1, score order
        // Request 2 is answered before request 1, so the older answer arrives when a newer list is
        // already shown.
        m_source->reply(2, pageOf({7, 6}, true));
        m_ctl->loadMore(); // request 3: page 2, score order
        QCOMPARE(m_source->at(3).sort, ProxySort::score);

        // The superseded further page neither merges nor clears the running one's flag.
        m_source->reply(1, pageOf({1, 0}, false));
        // Ids 1 and 0 must not appear, and the false hasMore of the late answer must not overwrite
        // the true one of the current list.
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{7, 6}));
        QVERIFY(m_ctl->loadingMore());
        QVERIFY(m_ctl->hasMore());

        m_source->reply(3, pageOf({5}, false));
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{7, 6, 5}));
        QVERIFY(!m_ctl->loadingMore());
    }

    // -- orders -----------------------------------------------------------------------------

    void orders_data() {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QList<V2rayConfig>>("configs");
        QTest::addColumn<QList<qint64>>("expected");
        // Config 2 leads with 90. Configs 3 and 1 tie at 50, so the higher id comes first.
        QTest::newRow("score, ties by higher id")
            << int(ProxySort::score) << QList<V2rayConfig>{cfg(1, {}, 50), cfg(2, {}, 90), cfg(3, {}, 50)}
            << QList<qint64>{2, 3, 1};
        // Day 3 is newest, configs 5 and 1 share day 2 and go by higher id, and 4 and 2 have no
        // date and come last.
        QTest::newRow("time, newest first, none last by id")
            << int(ProxySort::time)
            << QList<V2rayConfig>{cfg(1, {}, 0, day(2)), cfg(2), cfg(3, {}, 0, day(3)), cfg(4),
                                  cfg(5, {}, 0, day(2))}
            << QList<qint64>{3, 5, 1, 4, 2};
        // Latencies: 10.0.0.1 -> 80, 10.0.0.2 -> 40, 10.0.0.3 -> 80; 10.0.0.6 has only failures.
        QTest::newRow("ping, lowest first, ties by id, unmeasurable last by id")
            << int(ProxySort::ping)
            << QList<V2rayConfig>{cfg(1),
                                  cfg(2),
                                  cfg(3),
                                  cfg(4, "hy2://pw@10.0.0.2:443#udp"),
                                  cfg(5, "vless://u@10.0.0.2:443?type=kcp#kcp"),
                                  cfg(6),
                                  cfg(7, "vless://u@:443#nohost"),
                                  cfg(8)}
            << QList<qint64>{2, 3, 1, 8, 7, 6, 5, 4};
    }
    void orders() {
        QFETCH(int, sort);
        QFETCH(QList<V2rayConfig>, configs);
        QFETCH(QList<qint64>, expected);
        // The same measurements are in place for every row; score and time order must not be
        // affected by them.
        setLatency("10.0.0.1", "443", 80);
        setLatency("10.0.0.2", "443", 40);
        setLatency("10.0.0.3", "443", 80);
        setLatency("10.0.0.6", "443", std::nullopt);
        // Called on the class with a list of its own, so the orders are tested without loading
        // anything into a controller.
        QCOMPARE(idsOf(V2rayController::sorted(configs, ProxySort(sort))), expected);
        // Any input order gives the same result.
        std::reverse(configs.begin(), configs.end());
        // The ids settle each tie, so the result does not hang on the input order. Without that,
        // equal rows could swap places from one sort to the next.
        QCOMPARE(idsOf(V2rayController::sorted(configs, ProxySort(sort))), expected);
    }

    void timeAndPingSwitchWithoutRequestsAsRowMoves() {
        setLatency("10.0.0.1", "443", 300);
        setLatency("10.0.0.2", "443", 20);
        setLatency("10.0.0.3", "443", 100);
        m_ctl->load();
        V2rayPage first;
        // Already in time order, as the service would send it. By latency the order becomes 2 (20
        // ms), 3 (100), 1 (300), then 4, which has no measurement.
        first.items = {cfg(3, {}, 50, day(3)), cfg(2, {}, 50, day(2)), cfg(1, {}, 50, day(1)), cfg(4)};
        first.hasMore = true;
        m_source->reply(0, first);

        // The spies start after the first page is in, so its inserts are not counted.
        QSignalSpy reset(m_ctl->model(), &QAbstractItemModel::modelReset);
        QSignalSpy moved(m_ctl->model(), &QAbstractItemModel::rowsMoved);
        QSignalSpy inserted(m_ctl->model(), &QAbstractItemModel::rowsInserted);
        // A persistent index follows its row through moves, while a reset would invalidate it.
        // Config 3 goes from row 0 to row 1, and the index must still point at it, as a card on
        // screen does.
        QPersistentModelIndex card(m_ctl->model()->index(0)); // config 3
        QSignalSpy sortSpy(m_ctl.get(), &V2rayController::sortChanged);

        m_ctl->setSort(ProxySort::ping);
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{2, 3, 1, 4}));
        QCOMPARE(m_ctl->sortIndex(), int(ProxySort::ping));
        QCOMPARE(sortSpy.size(), 1);
        QCOMPARE(m_source->count(), 1);
        QVERIFY(!m_ctl->loading());
        QCOMPARE(reset.size(), 0);
        QCOMPARE(inserted.size(), 0);
        QVERIFY(moved.size() > 0);
        QCOMPARE(card.row(), 1);
        QCOMPARE(card.data(V2rayListModel::IdRole).toLongLong(), 3);

        m_ctl->setSort(ProxySort::time); // re-sorted on the device, no request
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{3, 2, 1, 4}));
        QCOMPARE(m_source->count(), 1);
        m_ctl->setSort(ProxySort::time); // unchanged: nothing
        // Two changes so far, to ping and back to time; choosing the current order again emits
        // nothing.
        QCOMPARE(sortSpy.size(), 2);

        // Under ping, further pages are sorted into the list.
        m_ctl->setSort(ProxySort::ping);
        // Recorded before the page arrives, because the position is worked out when the page is
        // merged. With 1 ms config 5 goes to the top.
        setLatency("10.0.0.5", "443", 1);
        m_ctl->loadMore();
        m_source->reply(1, pageOf({5}, false));
        // In the service's order config 5 would have been appended at the end.
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{5, 2, 3, 1, 4}));
        QCOMPARE(reset.size(), 0);
    }

    void scoreOrderSortsAtOnceThenRefetches() {
        m_ctl->load();
        V2rayPage first;
        first.items = {cfg(1, {}, 10), cfg(2, {}, 90)};
        m_source->reply(0, first);
        // Unlike time and ping, score order needs the service: the rows held here are sorted for
        // the moment, but better ones may be on pages never loaded.
        m_ctl->setSort(ProxySort::score);
        // Reordered at once, kept on screen while the service's page loads.
        QCOMPARE(idsOf(m_ctl->items()), (QList<qint64>{2, 1}));
        QVERIFY(m_ctl->loading());
        QCOMPARE(m_source->at(1).sort, ProxySort::score);
        // Leaving score again cannot settle for re-sorting either: the time order is fetched anew,
        // after the running request has ended.
        m_ctl->setSort(ProxySort::time); // back again: a third request after the second
        QVERIFY(m_ctl->reloadPending());
        m_source->reply(1, pageOf({8}, false));
        QCOMPARE(m_source->count(), 3);
        QCOMPARE(m_source->at(2).sort, ProxySort::time);
        QVERIFY(m_ctl->items().size() == 2); // the score answer was dropped
    }

    void rolesCarryWhatTheCardNeeds() {
        m_ctl->load();
        V2rayPage first;
        first.items = {V2rayConfig::make(1, "vless://u@1.2.3.4:443?type=ws#My", 87, day(1), QString("DE")),
                       V2rayConfig::make(2, "hy2://pw@5.6.7.8:443#udp", 10)};
        m_source->reply(0, first);
        V2rayListModel *model = m_ctl->model();
        const QHash<int, QByteArray> names = model->roleNames();
        // Finds the role number by name, as a QML delegate refers to it. An unknown name gives -1,
        // so its data would be invalid and a renamed role fails here.
        const auto role = [&](const QByteArray &name) { return names.key(name, -1); };
        const QModelIndex row0 = model->index(0);
        QCOMPARE(row0.data(role("id")).toLongLong(), 1);
        QCOMPARE(row0.data(role("link")).toString(), QString("vless://u@1.2.3.4:443?type=ws#My"));
        QCOMPARE(row0.data(role("percent")).toInt(), 87);
        QCOMPARE(row0.data(role("host")).toString(), QString("1.2.3.4"));
        QCOMPARE(row0.data(role("port")).toString(), QString("443"));
        // WebSocket runs over TCP, so a connection to the host can be timed. The hy2 link in the
        // second row runs over UDP and cannot be.
        QCOMPARE(row0.data(role("pingable")).toBool(), true);
        QCOMPARE(row0.data(role("config")).value<V2rayConfig>(), first.items[0]);
        QCOMPARE(row0.data(role("parsed")).value<V2rayLink>(), first.items[0].parsed);
        QCOMPARE(row0.data(role("country")).value<V2rayCountry>().code, QString("DE"));
        QCOMPARE(row0.data(role("createdAt")).toDateTime(), day(1));
        QCOMPARE(model->index(1).data(role("pingable")).toBool(), false);
        // A missing date must be an invalid variant, not a variant holding an invalid date, so
        // that the card can tell there is none.
        QVERIFY(!model->index(1).data(role("createdAt")).isValid());
        // Read as a property, the way QML reads it, and not through rowCount().
        QCOMPARE(model->property("count").toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestV2rayController)
#include "tst_v2ray_controller.moc"

/*
 * Checks how history entries, favourites and the onboarding flag are kept under preference keys,
 * and how an ActivityEntry becomes JSON text and back. Every test starts from a new ProcessFixture
 * built in init(), then works from two sides: it writes through LocalStore and inspects the raw
 * PrefStore value, or plants raw text and reads it through LocalStore. Writes are coroutines, so
 * each one is waited for before the next read or write, which depends on its result.
 */
#include "activity/local_store.h"
#include "platform/pref_keys.h"
#include "platform/pref_store.h"
#include "process_fixture.h"

#include <QTest>

#include <memory>

class TestLocalStore : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessFixture> m_fixture;
    // Borrowed from m_fixture and valid only while the fixture lives, so cleanup() clears it
    // before destroying the fixture.
    PrefStore *m_prefs = nullptr;

    static LocalStore &store() { return LocalStore::instance(); }
    // ActivityEntry keeps its moment in microseconds while tests think in milliseconds, so
    // tsMillis 5 becomes ts 5000.
    static ActivityEntry entry(const QString &url, qint64 tsMillis, const QString &kind = "copy") {
        return ActivityEntry{"label " + url, url, kind, tsMillis * 1000};
    }
    // Goes around LocalStore on purpose, so a test can plant broken elements or an order that
    // addHistory() would not produce.
    void setStored(const QStringList &elements) {
        QCoro::waitFor(m_prefs->setStringList(PrefKeys::history.key(), elements));
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees what an earlier one stored.
    void init() {
        m_fixture = std::make_unique<ProcessFixture>();
        m_prefs = m_fixture->prefs();
    }
    void cleanup() {
        m_prefs = nullptr;
        m_fixture.reset();
    }

    void storedTextKeepsKeyOrderAndFloorsToMillis_data() {
        QTest::addColumn<ActivityEntry>("entry");
        QTest::addColumn<QByteArray>("json");
        // 1700000000123456 microseconds are written as 1700000000123 milliseconds; the last three
        // digits are lost.
        QTest::newRow("plain") << ActivityEntry{"1.2.3.4:443", "tg://proxy?server=1.2.3.4&port=443", "launch",
                                                1700000000123456}
                               << QByteArray(
                                      R"({"label":"1.2.3.4:443","url":"tg://proxy?server=1.2.3.4&port=443",)"
                                      R"("kind":"launch","ts":1700000000123})");
        // Separates flooring from truncation: -1 microsecond floors to -1 millisecond, while plain
        // integer division by 1000 would give 0.
        QTest::newRow("before epoch rounds down")
            << ActivityEntry{"", "", "qr", -1} << QByteArray(R"({"label":"","url":"","kind":"qr","ts":-1})");
        QTest::newRow("quotes and unicode")
            << ActivityEntry{"a \"b\" \\ \u06CC", "x", "share", 0}
            << QByteArray(
                   "{\"label\":\"a \\\"b\\\" \\\\ \u06CC\",\"url\":\"x\",\"kind\":\"share\",\"ts\":0}");
    }
    void storedTextKeepsKeyOrderAndFloorsToMillis() {
        QFETCH(ActivityEntry, entry);
        QFETCH(QByteArray, json);
        QCOMPARE(entry.toJson(), json);
        const auto back = ActivityEntry::fromJsonText(QString::fromUtf8(json));
        QVERIFY(back);
        QCOMPARE(back->label, entry.label);
        // The way back restores whole milliseconds only: 1700000000123456 returns as
        // 1700000000123000, and -1 returns as -1000.
        QCOMPARE(back->ts, entry.tsMillis() * 1000);
    }

    // Rows marked unreadable carry placeholder values for kind and tsMillis, which the test does
    // not compare for them.
    void readingAnElement_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("tsMillis");
        QTest::newRow("complete") << R"({"label":"L","kind":"qr","ts":5})" << true << "qr" << qint64(5);
        // An absent field and an explicit null are treated alike: kind falls back to "launch" and
        // ts to 0.
        QTest::newRow("missing kind and ts") << R"({"label":"L"})" << true << "launch" << qint64(0);
        QTest::newRow("null values") << R"({"label":null,"url":null,"kind":null,"ts":null})" << true
                                     << "launch" << qint64(0);
        QTest::newRow("empty object") << "{}" << true << "launch" << qint64(0);
        QTest::newRow("unknown kind kept") << R"({"kind":"print"})" << true << "print" << qint64(0);
        // The bound is inclusive on both sides. Scaled to microseconds it is 8.64e18, which still
        // fits a signed 64-bit integer (about 9.22e18).
        QTest::newRow("ts at the far bound")
            << R"({"ts":8640000000000000})" << true << "launch" << qint64(8640000000000000);
        QTest::newRow("ts at the near bound")
            << R"({"ts":-8640000000000000})" << true << "launch" << qint64(-8640000000000000);
        // One millisecond past the bound rejects the whole element; the value is not clamped.
        QTest::newRow("ts past the far bound") << R"({"ts":8640000000000001})" << false << "" << qint64(0);
        QTest::newRow("ts past the near bound") << R"({"ts":-8640000000000001})" << false << "" << qint64(0);
        // Types are not coerced: a number in quotes, a fraction or an integer too large for 64
        // bits makes the element unreadable instead of falling back to 0.
        QTest::newRow("ts as text") << R"({"ts":"5"})" << false << "" << qint64(0);
        QTest::newRow("ts with a fraction") << R"({"ts":5.5})" << false << "" << qint64(0);
        QTest::newRow("ts beyond 64 bits") << R"({"ts":123456789012345678901})" << false << "" << qint64(0);
        QTest::newRow("label a number") << R"({"label":1})" << false << "" << qint64(0);
        QTest::newRow("url an object") << R"({"url":{}})" << false << "" << qint64(0);
        QTest::newRow("kind a boolean") << R"({"kind":true})" << false << "" << qint64(0);
        QTest::newRow("not JSON") << "{label" << false << "" << qint64(0);
        QTest::newRow("an array") << "[1,2]" << false << "" << qint64(0);
        QTest::newRow("a string") << R"("x")" << false << "" << qint64(0);
    }
    void readingAnElement() {
        QFETCH(QString, stored);
        QFETCH(bool, readable);
        QFETCH(QString, kind);
        QFETCH(qint64, tsMillis);
        // The element sits between two good ones; only it may be skipped.
        setStored({R"({"url":"newer","ts":20})", stored, R"({"url":"older","ts":-20})"});
        const QList<ActivityEntry> history = store().history();
        // An unreadable element costs only itself, so two of the three entries remain.
        QCOMPARE(history.size(), readable ? 3 : 2);
        QStringList urls;
        for (const ActivityEntry &e : history)
            urls << e.url;
        QVERIFY(urls.contains("newer") && urls.contains("older"));
        if (readable) {
            // history() sorts by moment, so the position of the planted element depends on its ts:
            // with 5 it is in the middle, with the far bound it comes first. It is therefore found
            // by its url, which the readable rows leave out or set to null.
            const ActivityEntry &middle = history.at(urls.indexOf(QString(QLatin1String(""))));
            QCOMPARE(middle.kind, kind);
            QCOMPARE(middle.ts, tsMillis * 1000);
        }
        // Reading never rewrites what is stored.
        QCOMPARE(m_prefs->getStringList(PrefKeys::history.key())->at(1), stored);
    }

    // The sort has to be stable: b and e share 30 and keep their stored order, then comes d with
    // 20, then a and c with 10.
    void historyIsNewestFirstAndEqualMomentsKeepStoredOrder() {
        setStored({R"({"url":"a","ts":10})", R"({"url":"b","ts":30})", R"({"url":"c","ts":10})",
                   R"({"url":"d","ts":20})", R"({"url":"e","ts":30})"});
        QStringList urls;
        for (const ActivityEntry &e : store().history())
            urls << e.url;
        QCOMPARE(urls, QStringList({"b", "e", "d", "a", "c"}));
    }

    // History is capped at 50. New entries go to the front of the stored list, so after 51 inserts
    // the front holds "51", the back holds "2", and "1" is gone.
    void theFiftyFirstEntryDropsTheFirstInserted() {
        for (int i = 1; i <= 51; ++i)
            QCoro::waitFor(store().addHistory(entry(QString::number(i), i)));
        const QStringList stored = *m_prefs->getStringList(PrefKeys::history.key());
        QCOMPARE(stored.size(), 50);
        QCOMPARE(ActivityEntry::fromJsonText(stored.first())->url, QString("51"));
        QCOMPARE(ActivityEntry::fromJsonText(stored.last())->url, QString("2"));
        const QList<ActivityEntry> history = store().history();
        QCOMPARE(history.size(), 50);
        QCOMPARE(history.last().url, QString("2"));
    }

    void insertionOrderNotMomentDecidesWhatIsTrimmed() {
        // An entry with an old moment that was inserted last survives the trim.
        for (int i = 1; i <= 50; ++i)
            QCoro::waitFor(store().addHistory(entry(QString::number(i), 1000 + i)));
        // Its moment is 1 ms against 1001 to 1050 for the others, so trimming by moment would drop
        // this very entry. Trimming by insertion drops "1" instead.
        QCoro::waitFor(store().addHistory(entry("old", 1)));
        const QList<ActivityEntry> history = store().history();
        QCOMPARE(history.size(), 50);
        // Reading still sorts by moment, which puts the last inserted entry at the end, right
        // after "2" with its 1002 ms.
        QCOMPARE(history.last().url, QString("old"));
        QCOMPARE(history.at(history.size() - 2).url, QString("2"));
    }

    // History is a log of events and does not merge equal urls, unlike favourites, where a second
    // call with the same text removes it.
    void sameLinkTwiceGivesTwoEntries() {
        QCoro::waitFor(store().addHistory(entry("x", 1)));
        QCoro::waitFor(store().addHistory(entry("x", 2)));
        QCOMPARE(store().history().size(), 2);
    }

    void clearingHistoryRemovesTheKey() {
        QCoro::waitFor(store().addHistory(entry("x", 1)));
        QCoro::waitFor(store().clearHistory());
        // Clearing removes the key itself instead of leaving an empty list behind.
        QVERIFY(!m_prefs->contains(PrefKeys::history.key()));
        QVERIFY(store().history().isEmpty());
        // Adding after a clear must start a new list; a size above 1 would mean that old entries
        // had come back.
        QCoro::waitFor(store().addHistory(entry("y", 2)));
        QCOMPARE(m_prefs->getStringList(PrefKeys::history.key())->size(), 1);
    }

    void togglingFavorites() {
        const QString a = "tg://proxy?server=1.2.3.4&port=443";
        const QString b = "vless://id@h:1";
        QVERIFY(store().favorites().isEmpty());
        QCoro::waitFor(store().toggleFavorite(a));
        QCoro::waitFor(store().toggleFavorite(b));
        // The newest favourite goes to the front, so b, toggled second, precedes a.
        QCOMPARE(store().favorites(), QStringList({b, a}));
        // Any character makes a different favourite.
        QCoro::waitFor(store().toggleFavorite(a + "/"));
        QCOMPARE(store().favorites(), QStringList({a + "/", b, a}));
        QCoro::waitFor(store().toggleFavorite(a + "/"));
        QCoro::waitFor(store().toggleFavorite(a));
        QCOMPARE(store().favorites(), QStringList({b}));
        // A removed favourite does not regain its old place: toggled on again, a lands in front of
        // b.
        QCoro::waitFor(store().toggleFavorite(a));
        QCOMPARE(store().favorites(), QStringList({a, b}));
        // The stored list has the same order as favorites() returns, so reading needs no sorting.
        QCOMPARE(*m_prefs->getStringList(PrefKeys::favorites.key()), QStringList({a, b}));
        QCoro::waitFor(store().clearFavorites());
        QVERIFY(!m_prefs->contains(PrefKeys::favorites.key()));
        QVERIFY(store().favorites().isEmpty());
    }

    void onboardingFlag() {
        QVERIFY(!store().onboardingDone());
        QCoro::waitFor(store().setOnboardingDone());
        QVERIFY(store().onboardingDone());
        // Looks at the raw value too, since a false flag and a missing key would both read as "not
        // done" through LocalStore.
        QCOMPARE(m_prefs->getBool(PrefKeys::onboardingDone.key()), std::optional<bool>(true));
    }

    void withoutAStoreReadsAreEmptyAndWritesDoNothing() {
        // Written while the store is still attached, so that the end of the test can tell whether
        // the detached calls touched it.
        QCoro::waitFor(store().addHistory(entry("x", 1)));
        m_fixture->detachStore();
        QVERIFY(store().history().isEmpty());
        QVERIFY(store().favorites().isEmpty());
        QVERIFY(!store().onboardingDone());
        // With no store these tasks must still finish, or waitFor() would block the test here.
        QCoro::waitFor(store().addHistory(entry("y", 2)));
        QCoro::waitFor(store().toggleFavorite("y"));
        QCoro::waitFor(store().setOnboardingDone());
        QCoro::waitFor(store().clearHistory());
        m_fixture->attachStore();
        // The one entry left is "x": the detached clearHistory() did not remove it, and "y" was
        // neither written nor held back for later.
        QCOMPARE(store().history().size(), 1);
        QVERIFY(store().favorites().isEmpty());
        QVERIFY(!store().onboardingDone());
    }
};

QTEST_GUILESS_MAIN(TestLocalStore)
#include "tst_local_store.moc"

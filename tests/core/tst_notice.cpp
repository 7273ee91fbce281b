/*
 * Checks which popup notice each start of the servers screen shows and how shown ones are
 * remembered. nextUnseen takes the first entry of Static::ads that has type popup and an id not
 * yet seen; markSeen adds that id to the comma-separated string under PrefKeys::seenNotices.
 * oneStart joins the two, so calling it again plays the next start.
 */
#include "client/static.h"
#include "platform/pref_keys.h"
#include "platform/pref_store.h"
#include "process_fixture.h"
#include "services/in_app_notice_service.h"

#include <QTest>

#include <memory>

class TestNotice : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessFixture> m_fixture;
    PrefStore *m_prefs = nullptr;

    static Ads ad(qint64 id, const QString &type) { return Ads{id, type, "", false, "", ""}; }
    void setSeen(const QString &stored) {
        QCoro::waitFor(m_prefs->setString(PrefKeys::seenNotices.key(), stored));
    }
    // The <absent> marker tells a preference that was never written from one that holds an empty
    // string.
    QString seen() const { return m_prefs->getString(PrefKeys::seenNotices.key()).value_or("<absent>"); }
    // What one start of the servers screen does with the notice.
    std::optional<qint64> oneStart() {
        const auto next = InAppNoticeService::nextUnseen();
        if (!next)
            return std::nullopt;
        // Waits until the id is stored; otherwise the next start could offer the same notice
        // again.
        QCoro::waitFor(InAppNoticeService::markSeen(next->id));
        return next->id;
    }

private Q_SLOTS:
    void init() {
        m_fixture = std::make_unique<ProcessFixture>();
        m_prefs = m_fixture->prefs();
    }
    void cleanup() {
        // The pointer is borrowed from the fixture, so it is cleared before the fixture goes.
        m_prefs = nullptr;
        m_fixture.reset();
    }

    void eachNoticeIsShownOnceInListOrder() {
        // Only 7 and 9 qualify: the type match is exact, so "Popup" with a capital doesn't count.
        Static::ads = {ad(3, "home"), ad(7, "popup"), ad(5, "banner"), ad(9, "popup"), ad(4, "Popup")};
        QCOMPARE(oneStart(), std::optional<qint64>(7));
        QCOMPARE(seen(), QString("7"));
        QCOMPARE(oneStart(), std::optional<qint64>(9));
        QCOMPARE(seen(), QString("7,9"));
        QCOMPARE(oneStart(), std::nullopt);
        QCOMPARE(seen(), QString("7,9"));
    }

    void idsNoLongerSentStaySeen() {
        setSeen("31,12");
        Static::ads = {ad(12, "popup"), ad(15, "popup")};
        QCOMPARE(oneStart(), std::optional<qint64>(15));
        QCOMPARE(seen(), QString("31,12,15"));
    }

    void readingTheSeenIds_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("empty") << "" << QList<qint64>{};
        QTest::newRow("in marking order") << "12,15,31" << QList<qint64>{12, 15, 31};
        QTest::newRow("empty pieces") << ",12,,15," << QList<qint64>{12, 15};
        QTest::newRow("repeated") << "12,15,12" << QList<qint64>{12, 15};
        QTest::newRow("not a number") << "12,x,15" << QList<qint64>{12, 15};
        // This is 2^53 + 1: a double would round it to 9007199254740992, so ids have to be parsed
        // as integers.
        QTest::newRow("large") << "9007199254740993" << QList<qint64>{9007199254740993};
    }
    void readingTheSeenIds() {
        QFETCH(QString, stored);
        QFETCH(QList<qint64>, ids);
        setSeen(stored);
        QCOMPARE(InAppNoticeService::_seenIds(), ids);
    }

    void markingKeepsTheFirstMarkingOrder() {
        setSeen("12,15");
        QCoro::waitFor(InAppNoticeService::markSeen(12));
        QCOMPARE(seen(), QString("12,15"));
        // New ids go to the end, unsorted.
        QCoro::waitFor(InAppNoticeService::markSeen(3));
        QCOMPARE(seen(), QString("12,15,3"));
    }

    void nothingToShow() {
        // Needs Static::ads to be empty here, though earlier tests fill it. Looking for a notice
        // must not write the preference.
        QCOMPARE(InAppNoticeService::nextUnseen(), std::nullopt);
        QCOMPARE(seen(), QString("<absent>"));
        QVERIFY(InAppNoticeService::_seenIds().isEmpty());
    }

    void withoutAStoreNothingIsRemembered() {
        m_fixture->detachStore();
        Static::ads = {ad(7, "popup")};
        // Without a store, marking has no effect and 7 comes back at the next start.
        QCOMPARE(oneStart(), std::optional<qint64>(7));
        QCOMPARE(oneStart(), std::optional<qint64>(7));
    }
};

QTEST_GUILESS_MAIN(TestNotice)
#include "tst_notice.moc"

/*
 * Checks that the history and favourites lists change row by row instead of being reset, and that
 * what they show agrees with what is stored. A tiny string model first exercises the keyed
 * replacement of rows on its own. The later tests drive ActivityController, which stores through
 * LocalStore and shows the result in its two list models; entries stored before the controller
 * exists reach it through reload(), or through ServiceLocator::put without that call. Each test
 * works on the ProcessFixture that init() makes for it. Coroutines are run to their end with
 * QCoro::waitFor before the results are checked, except where a test looks at the moment before
 * the write.
 */
#include "activity/local_store.h"
#include "controllers/activity_controller.h"
#include "controllers/keyed_list_model.h"
#include "controllers/locale_controller.h"
#include "i18n/app_translations.h"
#include "platform/pref_keys.h"
#include "platform/pref_store.h"
#include "process_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The smallest keyed model: rows are their own keys.
class TextRows : public KeyedListModelOf<QString, TextRows> {
public:
    using KeyedListModelOf::KeyedListModelOf;
    QVariant data(const QModelIndex &index, int role) const override {
        return index.isValid() && role == Qt::DisplayRole ? QVariant(at(index.row())) : QVariant();
    }
    // "a1" and "a3" share the key "a", so replacing one with the other is a change to a kept row,
    // not a removal and an insertion.
    QString keyOf(const QString &s) const { return s.left(1); }
    // An empty list means that the kept row has nothing to announce; "b1" against "b2" names the
    // display role.
    QList<int> changedRoles(const QString &a, const QString &b) const {
        return a == b ? QList<int>{} : QList<int>{Qt::DisplayRole};
    }
    void set(const QStringList &next) { assign(next); }
    const QStringList &rows() const { return items(); }
};

class TestActivity : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessFixture> m_fixture;
    // Borrowed from m_fixture, so it is valid only between init() and cleanup().
    PrefStore *m_prefs = nullptr;

    // Reads through index() and data(), as a view does, so the result is what would be shown, top
    // row first.
    static QStringList urlsOf(const QAbstractItemModel &model, int role) {
        QStringList urls;
        for (int row = 0; row < model.rowCount(); ++row)
            urls << model.index(row, 0).data(role).toString();
        return urls;
    }

private Q_SLOTS:
    void init() {
        m_fixture = std::make_unique<ProcessFixture>();
        m_prefs = m_fixture->prefs();
    }
    void cleanup() {
        // The borrowed pointer goes first, so it never points into a destroyed fixture.
        m_prefs = nullptr;
        m_fixture.reset();
    }

    // Keys are the first letter; the rest of a row is its data.
    void replacingRowsKeepsTheirIdentity_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("fill") << QStringList{} << QStringList{"a", "b", "c"};
        QTest::newRow("empty") << QStringList{"a", "b"} << QStringList{};
        QTest::newRow("insert at front") << QStringList{"a", "b"} << QStringList{"x", "a", "b"};
        QTest::newRow("drop the last") << QStringList{"a", "b", "c"} << QStringList{"a", "b"};
        QTest::newRow("drop in the middle") << QStringList{"a", "b", "c", "d"} << QStringList{"a", "d"};
        // Only moves: the four keys stay, so no count change may be announced.
        QTest::newRow("reverse") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "c", "b", "a"};
        // All kinds of change at once: b and d leave, x, y and z arrive, and a, c, e turn round,
        // taking the count from 5 to 6.
        QTest::newRow("mixed") << QStringList{"a", "b", "c", "d", "e"}
                               << QStringList{"e", "x", "c", "y", "z", "a"};
        // The two rows swap places while "b1" also becomes "b2", so a move and a data change fall
        // on the same row.
        QTest::newRow("changed data") << QStringList{"a1", "b1"} << QStringList{"b2", "a1"};
        // The key "a" stands twice before and three times after, so no single row can be followed;
        // only "b" is tracked, but the resulting rows must still match exactly.
        QTest::newRow("repeated keys")
            << QStringList{"a1", "a2", "b"} << QStringList{"b", "a3", "c", "a4", "a5"};
        QTest::newRow("all new") << QStringList{"a", "b"} << QStringList{"c", "d"};
    }
    void replacingRowsKeepsTheirIdentity() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        TextRows model;
        // Attached before the first set(), so the initial fill is checked for consistent model
        // signals too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set(before);
        QCOMPARE(model.rows(), before);

        // Every row whose key appears once on both sides must follow its key.
        QList<QPersistentModelIndex> kept;
        for (int row = 0; row < before.size(); ++row) {
            const QString key = before[row].left(1);
            // Counting by prefix equals counting by key because keys are one letter; an empty row
            // would have an empty key, which matches every row.
            auto once = [&key](const QStringList &l) {
                return std::count_if(l.cbegin(), l.cend(),
                                     [&key](const QString &s) { return s.startsWith(key); }) == 1;
            };
            if (once(before) && once(after))
                kept << QPersistentModelIndex(model.index(row));
        }
        // Taken before the replacement, since afterwards the persistent indexes read whatever rows
        // they have come to point at.
        const QList<QString> keptKeys = [&] {
            QList<QString> keys;
            for (const auto &index : kept)
                keys << index.data().toString().left(1);
            return keys;
        }();

        // The spies start after the first fill and so see the second replacement alone.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&model, &KeyedListModel::countChanged);
        model.set(after);
        QCOMPARE(model.rows(), after);
        QCOMPARE(resets.size(), 0);
        // Silence is required exactly when the sizes agree: "all new" goes from 2 rows to 2 and
        // must not signal, "fill" goes from 0 to 3 and must.
        QCOMPARE(counts.isEmpty(), before.size() == after.size());
        for (qsizetype i = 0; i < kept.size(); ++i) {
            // A reset, or removing and reinserting the row, would have made the persistent index
            // invalid; a valid one shows that the row was moved or left in place.
            QVERIFY(kept[i].isValid());
            QCOMPARE(kept[i].data().toString().left(1), keptKeys[i]);
        }
    }

    void startHookFillsBothListsFromStorage() {
        // Stored before the controller exists and with no reload() afterwards, so the rows can
        // only come from its start through ServiceLocator::put.
        QCoro::waitFor(LocalStore::instance().addHistory({"L", "tg://proxy?server=a&port=1", "copy", 5'000}));
        QCoro::waitFor(LocalStore::instance().toggleFavorite("vless://x@h:1"));
        auto *controller = ServiceLocator::put(new ActivityController);
        QCOMPARE(ActivityController::to(), controller);
        QCOMPARE(controller->history().size(), 1);
        QCOMPARE(controller->favorites(), QStringList({"vless://x@h:1"}));
        QVERIFY(controller->historyModel()->index(0).data(HistoryListModel::FavoriteRole).toBool() == false);
    }

    void recordingAddsRowsAtTheTop() {
        ActivityController controller;
        QAbstractItemModelTester tester(controller.historyModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(controller.historyModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy resets(controller.historyModel(), &QAbstractItemModel::modelReset);

        QCoro::waitFor(controller.record("copy", "tg://proxy?server=1.2.3.4&port=443&secret=ee"));
        QCoro::waitFor(controller.record("launch", "socks5://x"));
        // The same action twice in a row gives two rows; repeats are not merged.
        QCoro::waitFor(controller.record("launch", "socks5://x"));

        QCOMPARE(urlsOf(*controller.historyModel(), HistoryListModel::UrlRole),
                 QStringList({"socks5://x", "socks5://x", "tg://proxy?server=1.2.3.4&port=443&secret=ee"}));
        const QModelIndex oldest = controller.historyModel()->index(2);
        QCOMPARE(oldest.data(HistoryListModel::LabelRole).toString(), QString("1.2.3.4:443"));
        QCOMPARE(oldest.data(HistoryListModel::KindRole).toString(), QString("copy"));
        QVERIFY(!oldest.data(HistoryListModel::IsV2rayRole).toBool());
        const QList<ActivityEntry> history = controller.history();
        // Two records may fall within one millisecond, and then their order in microseconds is not
        // asked for.
        QVERIFY(history[0].ts > history[1].ts || history[0].tsMillis() == history[1].tsMillis());
        QCOMPARE(inserted.size(), 3);
        QCOMPARE(resets.size(), 0);
        // The lists show what is stored.
        QCOMPARE(history, LocalStore::instance().history());
    }

    void fullHistoryDropsTheOldestRow() {
        // Fills the history to its limit of 50 with "1" at time 1000 up to "50" at 50000. One more
        // entry pushes out "1", so "2" becomes the last row, and the row of "50" moves from 0 to
        // 1.
        for (int i = 1; i <= 50; ++i)
            QCoro::waitFor(LocalStore::instance().addHistory({"", QString::number(i), "copy", i * 1000LL}));
        ActivityController controller;
        controller.reload();
        QPersistentModelIndex newest = controller.historyModel()->index(0);
        QCoro::waitFor(controller.record("copy", "latest"));
        QCOMPARE(controller.historyModel()->rowCount(), 50);
        const QStringList urls = urlsOf(*controller.historyModel(), HistoryListModel::UrlRole);
        QCOMPARE(urls.first(), QString("latest"));
        QCOMPARE(urls.last(), QString("2"));
        QCOMPARE(newest.row(), 1);
    }

    void heartsFollowFavourites() {
        const QString link = "vless://id@h.example:443";
        // Added first but dated later than "other" (2000 against 1000), so it takes row 0: rows
        // are ordered by time, not by insertion.
        QCoro::waitFor(LocalStore::instance().addHistory({"", link, "copy", 2'000}));
        QCoro::waitFor(LocalStore::instance().addHistory({"", "other", "copy", 1'000}));
        ActivityController controller;
        controller.reload();
        QSignalSpy favoritesChanged(&controller, &ActivityController::favoritesChanged);
        QSignalSpy rowChanged(controller.historyModel(), &QAbstractItemModel::dataChanged);

        QCoro::waitFor(controller.toggleFavorite(link));
        QVERIFY(controller.isFavorite(link));
        QCOMPARE(controller.favorites(), QStringList({link}));
        QVERIFY(!favoritesChanged.isEmpty());
        // One signal, for row 0 and the heart's role alone; the row of "other" is not announced as
        // changed.
        QCOMPARE(rowChanged.size(), 1);
        QCOMPARE(rowChanged[0][0].value<QModelIndex>().row(), 0);
        QCOMPARE(rowChanged[0][2].value<QList<int>>(), QList<int>({HistoryListModel::FavoriteRole}));
        QVERIFY(controller.historyModel()->index(0).data(HistoryListModel::FavoriteRole).toBool());
        QCOMPARE(controller.favoritesModel()->index(0).data(FavoriteListModel::IsV2rayRole).toBool(), true);

        QCoro::waitFor(controller.toggleFavorite(link));
        QVERIFY(!controller.isFavorite(link));
        QVERIFY(!controller.historyModel()->index(0).data(HistoryListModel::FavoriteRole).toBool());
        QCOMPARE(controller.favoritesModel()->rowCount(), 0);
    }

    void favouritesTakeEffectBeforeTheDiskWrite() {
        // The long delay keeps the save pending, so the checks before flush() see the state in
        // memory while the task is still unfinished.
        m_prefs->setSaveDelay(60'000);
        ActivityController controller;
        auto toggle = controller.toggleFavorite("a");
        QVERIFY(!toggle.isReady());
        QVERIFY(controller.isFavorite("a"));
        m_prefs->flush();
        QCoro::waitFor(toggle);
        QVERIFY(controller.isFavorite("a"));
    }

    void rowTextsFollowTheLanguage() {
        QCoro::waitFor(LocalStore::instance().addHistory({"", "a", "copy", ActivityEntry::nowMicros()}));
        ServiceLocator::put(new LocaleController);
        LocaleController::to()->setLocale("en");
        auto *controller = ServiceLocator::put(new ActivityController);
        const QModelIndex row = controller->historyModel()->index(0);
        QCOMPARE(row.data(HistoryListModel::SubtitleRole).toString(), QString("Copied · just now"));
        QSignalSpy changed(controller->historyModel(), &QAbstractItemModel::dataChanged);
        LocaleController::to()->setLocale("fa");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(row.data(HistoryListModel::KindLabelRole).toString(),
                 AppTranslations::textIn("fa", "kind.copied"));
        // Without this, a Persian text that merely repeated the English one would satisfy the
        // comparison above.
        QVERIFY(row.data(HistoryListModel::KindLabelRole).toString() != QString("Copied"));
        LocaleController::to()->setLocale("en");
    }

    void clearingEmptiesListsAndStorage() {
        ActivityController controller;
        QCoro::waitFor(controller.record("copy", "a"));
        QCoro::waitFor(controller.toggleFavorite("a"));
        QCoro::waitFor(controller.clearHistory());
        QCOMPARE(controller.historyModel()->rowCount(), 0);
        // Clearing removes the key itself instead of storing an empty list, and it leaves the
        // favourites alone.
        QVERIFY(!m_prefs->contains(PrefKeys::history.key()));
        QCOMPARE(controller.favorites(), QStringList({"a"}));
        QCoro::waitFor(controller.clearFavorites());
        QCOMPARE(controller.favoritesModel()->rowCount(), 0);
        QVERIFY(!m_prefs->contains(PrefKeys::favorites.key()));
        QCoro::waitFor(controller.record("qr", "b"));
        QCOMPARE(controller.history().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestActivity)
#include "tst_activity.moc"

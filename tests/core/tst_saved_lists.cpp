// The saved lists: the last good first page of each list on disk, and the list controllers
// that show it, with its age, when the service cannot be reached.
#include "base/service_locator.h"
#include "client/saved_lists.h"
#include "controllers/proxy_controller.h"
#include "controllers/saved_list_age.h"
#include "controllers/v2ray_controller.h"
#include "i18n/app_translations.h"
#include "task_runner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace {

// Returns the permission bits alone: the mask drops the file type, so a regular file of mode
// 0100600 gives 0600. A failed stat gives -1, which equals no real mode, so a missing file fails
// the comparison too.
int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// An empty result stands both for an empty file and for one that cannot be opened.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes past SavedLists, to plant content it would not produce. QFile makes no folders, so the
// parent must be there already. A failed check returns from this helper alone: the test is marked
// failed, but the caller goes on.
void writeAll(const QString &path, const QByteArray &data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// Builds an entry whose address and percent follow from the id, so entries with different ids
// compare unequal. Leaving out createdAt gives an entry without a time, a case the saved form has
// to carry as well.
Proxy proxy(qint64 id, std::optional<QDateTime> createdAt = std::nullopt) {
    Proxy p;
    p.id = id;
    p.address = QStringLiteral("10.0.0.%1").arg(id);
    p.secret = QStringLiteral("ee6a33f6a4666c1b0e69bda9d04357d0355949572dc95331be916c82");
    p.port = QStringLiteral("443");
    // Stays within 0 to 99 for ids that are not negative: 9 gives 63, and 40 gives 280 % 100 = 80.
    p.percent = id * 7 % 100;
    p.createdAt = createdAt;
    return p;
}

// Keeps the order of the list, so comparing the result checks sorting as well as content.
QList<qint64> idsOf(const QList<Proxy> &list) {
    QList<qint64> ids;
    for (const Proxy &p : list)
        ids << p.id;
    return ids;
}

QList<qint64> idsOf(const QList<V2rayConfig> &list) {
    QList<qint64> ids;
    for (const V2rayConfig &c : list)
        ids << c.id;
    return ids;
}

// A fixed UTC moment, so results depend neither on the clock nor on the time zone of the machine.
QDateTime at(int day, int hour = 10) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0), Qt::UTC);
}

// A page source the test switches between answering and failing.
struct Source {
    // Looked at on each request, so a test can flip it after the fetcher has been handed to a
    // controller.
    bool failing = false;
    QList<qint64> ids;
    // Counts failed requests too, since it goes up before the failure is thrown.
    int requests = 0;

    // The lambda keeps a pointer to this Source, so the Source must outlive the controller that
    // uses it. The tests declare it before the controllers, which are therefore destroyed first.
    ProxyController::Fetcher proxies() {
        return [this](const QString &, int) -> QCoro::Task<ProxyPage> {
            ++requests;
            // Thrown inside a coroutine, so the error is held in the task and reaches the
            // controller when it awaits the page, as a failed network request would.
            if (failing)
                throw std::runtime_error("unreachable");
            ProxyPage page;
            // The creation hour comes from the id: 1, 2 and 3 get 01:00, 02:00 and 03:00, so a
            // higher id is also newer. From 20 on the hour wraps to 0 and this no longer holds.
            for (qint64 id : ids)
                page.items << proxy(id, at(1, int(id % 20)));
            // Promises further pages, so a controller that reports none while the saved list shows
            // has decided that itself.
            page.hasMore = true;
            co_return page;
        };
    }
    // The V2Ray counterpart of proxies(), with the same switch, ids and counter. The id also goes
    // into the host and the name of the link, so links differ between items.
    V2rayController::Fetcher v2ray() {
        return [this](int, int, ProxySort) -> QCoro::Task<V2rayPage> {
            ++requests;
            if (failing)
                throw std::runtime_error("unreachable");
            V2rayPage page;
            for (qint64 id : ids)
                page.items << V2rayConfig::make(id, QStringLiteral("vless://u@10.0.1.%1:443#n%1").arg(id), 50,
                                                at(1, int(id % 20)));
            page.hasMore = true;
            co_return page;
        };
    }
};

} // namespace

// Covers two layers. The first tests call SavedLists directly and look at its files; the later
// ones run the controllers against a Source, with SavedListAge::useSavedLists pointing them at the
// test's folder. Controller loads are coroutines, run to their end by runTask. A load that fails
// to reach the service still finishes without an error, so the tests read the outcome from the
// controller's list, mark and error text.
class TestSavedLists : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Lies several levels below the temporary folder and is not created by init(), so the first
    // save has to make the whole path.
    QString m_folder;

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // files left by another.
    void init() {
        // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder and
        // what is in it.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_folder = m_dir->filePath(QStringLiteral("cache/ombrel/lists"));
        // Services are shared by the whole process. Without the reset, a store set by one test
        // could reach withoutSavedListsNothingIsKept, which needs none.
        ServiceLocator::reset();
        // markText switches to other languages, while the controller tests compare with English
        // text.
        AppTranslations::setLanguage(QStringLiteral("en"));
    }
    void cleanup() { ServiceLocator::reset(); }

    // What is saved reads back the same, time of fetch included, in owner-only files.
    void roundTrip() {
        SavedLists saved(m_folder);
        // The ids are out of order, so a store that sorted them would fail. The times cover UTC,
        // none, and an offset of 12600 s (+03:30) with milliseconds: 03:04:05.678 there is
        // 23:34:05.678 UTC on the day before.
        const QList<Proxy> my{proxy(3, at(2)), proxy(9),
                              proxy(5, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), QTimeZone(12600)))};
        const QList<Proxy> our{proxy(40, at(3))};
        // One entry has the optional values set; the other has percent 0, no time, and a link with
        // escapes and a raw space, which must come back unaltered.
        const QList<V2rayConfig> v2ray{
            V2rayConfig::make(7,
                              QStringLiteral("vmess://eyJhZGQiOiIxLjIuMy40IiwicG9ydCI6NDQzLCJpZCI6IngifQ=="),
                              87, at(4), QStringLiteral("DE")),
            V2rayConfig::make(8, QStringLiteral("trojan://p@h.example:443?sni=a#%F0%9F%87%A9%F0%9F%87%AA x"),
                              0)};
        // The 123 ms would be lost if the time were kept in whole seconds. The lists are saved 60
        // s apart so that a mix-up of their times shows.
        const QDateTime fetched = QDateTime::fromMSecsSinceEpoch(1'780'000'000'123, Qt::UTC);

        QVERIFY(saved.saveProxies(QStringLiteral("my"), my, fetched));
        QVERIFY(saved.saveProxies(QStringLiteral("our"), our, fetched.addSecs(60)));
        QVERIFY(saved.saveV2ray(v2ray, fetched.addSecs(120)));

        // A second object on the same folder, so what it returns has to come from the files and
        // not from the memory of the first.
        const SavedLists reread(m_folder);
        const auto gotMy = reread.proxies(QStringLiteral("my"));
        QVERIFY(gotMy);
        QCOMPARE(gotMy->items, my);
        QCOMPARE(gotMy->fetchedAt, fetched);
        QCOMPARE(reread.proxies(QStringLiteral("our"))->items, our);
        QCOMPARE(reread.proxies(QStringLiteral("our"))->fetchedAt, fetched.addSecs(60));
        // Any other kind reads as "my", as in the controllers.
        QCOMPARE(reread.proxies(QStringLiteral("mine"))->items, my);
        const auto gotV2ray = reread.v2ray();
        QVERIFY(gotV2ray);
        QCOMPARE(gotV2ray->items, v2ray);
        QCOMPARE(gotV2ray->fetchedAt, fetched.addSecs(120));
        QVERIFY(reread.any());

        for (const char *list : {"proxies-my", "proxies-our", "v2ray"})
            QCOMPARE(modeOf(saved.fileOf(QString::fromLatin1(list))), 0600);
        QCOMPARE(modeOf(m_folder), 0700);
    }

    // A file that is damaged, of another shape, too big or unreadable is no saved list;
    // the others still read.
    void unusableFileReadsAsNone_data() {
        QTest::addColumn<QByteArray>("content");
        // A well-formed file that most rows spoil in one place, so a refusal can be put down to
        // that change. The searched text must match this string exactly, spacing included: a
        // replace that finds nothing would leave the file valid. Each row changes a copy.
        const QByteArray good =
            R"({"format":1,"fetched_at":1780000000000,"items":[)"
            R"({"id":1,"address":"a","secret":"s","port":"1","percent":0,"generation":""}]})";
        QTest::newRow("not JSON") << QByteArray("{\"format\":1,\"items\":[");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("another format") << QByteArray(good).replace("\"format\":1", "\"format\":2");
        QTest::newRow("no time") << QByteArray(good).replace("\"fetched_at\":1780000000000,", "");
        QTest::newRow("time as text") << QByteArray(good).replace("1780000000000", "\"1780000000000\"");
        QTest::newRow("items not an array") << QByteArray(R"({"format":1,"fetched_at":1,"items":{}})");
        QTest::newRow("an item without id") << QByteArray(good).replace("\"id\":1,", "");
        QTest::newRow("an item of another type")
            << QByteArray(good).replace("\"port\":\"1\",", "\"port\":null,");
        // Valid JSON, but past the bound: refused before it is parsed.
        QTest::newRow("too big") << QByteArray(good).append(QByteArray(SavedLists::maxFileBytes, ' '));
    }
    void unusableFileReadsAsNone() {
        QFETCH(QByteArray, content);
        SavedLists saved(m_folder);
        // Saving the two other lists first creates the folder writeAll needs, and gives the test
        // something to show that damage stays within one file.
        QVERIFY(saved.saveProxies(QStringLiteral("our"), {proxy(1)}));
        QVERIFY(saved.saveV2ray({V2rayConfig::make(2, QStringLiteral("vless://u@h:1#x"))}));
        writeAll(saved.fileOf(QStringLiteral("proxies-my")), content);

        // Has to be set before the read that warns. If the warning never comes, the test fails, so
        // this also checks that the refusal is logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^saved lists: .*proxies-my\\.json ignored"));
        QVERIFY(!saved.proxies(QStringLiteral("my")));
        QCOMPARE(idsOf(saved.proxies(QStringLiteral("our"))->items), QList<qint64>{1});
        QVERIFY(saved.v2ray());
    }

    void unreadableFileReadsAsNone() {
        // Permission bits do not stop root from reading, so the read below would succeed and the
        // test would fail.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        SavedLists saved(m_folder);
        QVERIFY(saved.saveProxies(QStringLiteral("my"), {proxy(1)}));
        // Leaves mode 0200: the file is still there, but its owner cannot open it for reading.
        QVERIFY(QFile::setPermissions(saved.fileOf(QStringLiteral("proxies-my")), QFileDevice::WriteOwner));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^saved lists: .*ignored: cannot be read"));
        QVERIFY(!saved.proxies(QStringLiteral("my")));
        // The file still exists here, so any() has to go by what can be read, not by what lies in
        // the folder.
        QVERIFY(!saved.any());
    }

    // A list past the bound is not saved and the one saved before stays; an empty list
    // removes the saved one.
    void boundsOfWhatIsSaved() {
        SavedLists saved(m_folder);
        QVERIFY(saved.saveProxies(QStringLiteral("my"), {proxy(1), proxy(2)}));
        const QByteArray before = readAll(saved.fileOf(QStringLiteral("proxies-my")));

        Proxy huge = proxy(3);
        // The secret alone has as many characters as the file may have bytes, so with the JSON
        // around it the file is sure to be over the bound.
        huge.secret = QString(SavedLists::maxFileBytes, QLatin1Char('a'));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^saved lists: proxies-my not saved: \\d+ bytes"));
        QVERIFY(!saved.saveProxies(QStringLiteral("my"), {proxy(1), huge}));
        // Compared byte by byte: a refused save must neither truncate nor rewrite the earlier
        // file.
        QCOMPARE(readAll(saved.fileOf(QStringLiteral("proxies-my"))), before);

        // Saving nothing counts as success, unlike the refused save above, and deletes the file
        // instead of writing an empty list.
        QVERIFY(saved.saveProxies(QStringLiteral("my"), {}));
        QVERIFY(!QFile::exists(saved.fileOf(QStringLiteral("proxies-my"))));
        QVERIFY(!saved.proxies(QStringLiteral("my")));
        QVERIFY(!saved.any());
    }

    void markText_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en, moments ago") << "en" << qint64(20) << "Offline list, saved just now";
        // 310 seconds show as 5 minutes: the remainder is dropped.
        QTest::newRow("en, minutes") << "en" << qint64(5 * 60 + 10) << "Offline list, saved 5 m ago";
        QTest::newRow("en, days") << "en" << qint64(3 * 86400) << "Offline list, saved 3 d ago";
        QTest::newRow("fa, minutes, Persian digits")
            << "fa" << qint64(12 * 60)
            << QString::fromUtf8("فهرست آفلاین، ذخیره‌شده ۱۲ دقیقه پیش");
        QTest::newRow("ru, hours") << "ru" << qint64(2 * 3600)
                                   << QString::fromUtf8("Сохранённый список, сохранён 2 ч назад");
        // A clock set back since: not "in the future".
        QTest::newRow("en, fetched later than now") << "en" << qint64(-600) << "Offline list, saved just now";
    }
    void markText() {
        QFETCH(QString, language);
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        AppTranslations::setLanguage(language);
        // The present is passed in along with the fetch time, so the ages are exact. With -600 the
        // fetch lies ten minutes after now.
        const QDateTime now = at(10);
        QCOMPARE(SavedListAge::textFor(now.addSecs(-secondsAgo), now), expected);
    }

    // Fetched once, then unreachable: the saved list comes back with its mark, cards as
    // before but no further pages; reachable again: the fresh list replaces it.
    void proxyListFallsBackToSaved() {
        // The controllers are not handed the store; they find it through SavedListAge, as the test
        // does further down with store().
        SavedListAge::useSavedLists(m_folder);
        Source source;
        source.ids = {1, 2, 3};
        {
            // Gone at the end of this block, so the next controller starts with nothing in memory
            // and can get the list from disk alone.
            ProxyController first;
            first.setFetcher(source.proxies());
            QVERIFY(runTask(first.load(QStringLiteral("our"))).ok());
            QCOMPARE(first.ourSavedMark(), QString());
        }

        ProxyController ctl;
        ctl.setFetcher(source.proxies());
        QSignalSpy marks(&ctl, &ProxyController::savedMarkChanged);
        source.failing = true;
        // The second round fails with the saved list already on show, which must not clear it or
        // its mark.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(runTask(ctl.load(QStringLiteral("our"))).ok());
            QCOMPARE(idsOf(ctl.listFor(QStringLiteral("our"))), (QList<qint64>{3, 2, 1}));
            QVERIFY(ctl.showsSaved(QStringLiteral("our")));
            QVERIFY2(ctl.ourSavedMark().startsWith(QStringLiteral("Offline list, saved ")),
                     qPrintable(ctl.ourSavedMark()));
            QCOMPARE(ctl.mySavedMark(), QString());
            // The source had answered that more pages follow, but a saved list holds the first
            // page only.
            QVERIFY(!ctl.hasMoreFor(QStringLiteral("our")));
        }
        QVERIFY(marks.count() >= 1);
        // Nothing saved for "my": it stays empty with the failure text.
        QVERIFY(runTask(ctl.load(QStringLiteral("my"))).ok());
        QVERIFY(ctl.listFor(QStringLiteral("my")).isEmpty());
        QCOMPARE(ctl.errorText(), ProxyController::loadError);

        // With no further pages on offer, loadMore must finish without asking the source.
        const int before = source.requests;
        QVERIFY(runTask(ctl.loadMore(QStringLiteral("our"))).ok());
        QCOMPARE(source.requests, before);

        // A plain load (the tab shown again) asks the service while the saved list shows.
        source.failing = false;
        source.ids = {4, 5};
        QVERIFY(runTask(ctl.load(QStringLiteral("our"))).ok());
        QCOMPARE(source.requests, before + 1);
        QCOMPARE(idsOf(ctl.listFor(QStringLiteral("our"))), (QList<qint64>{5, 4}));
        QVERIFY(!ctl.showsSaved(QStringLiteral("our")));
        QCOMPARE(ctl.ourSavedMark(), QString());
        QVERIFY(ctl.hasMoreFor(QStringLiteral("our")));
        // The fresh page is the saved one now; a failed refresh keeps the fresh list.
        QCOMPARE(idsOf(SavedListAge::store()->proxies(QStringLiteral("our"))->items), (QList<qint64>{4, 5}));
        source.failing = true;
        // The load itself still ends without an error, and the list in memory wins over the saved
        // copy.
        QVERIFY(runTask(ctl.reloadList(QStringLiteral("our"))).ok());
        QCOMPARE(idsOf(ctl.listFor(QStringLiteral("our"))), (QList<qint64>{5, 4}));
        QVERIFY(!ctl.showsSaved(QStringLiteral("our")));
        // Refused while a fresh list is on show, so saved entries cannot replace newer ones.
        QVERIFY(!ctl.showSaved(QStringLiteral("our")));
    }

    void v2rayListFallsBackToSaved() {
        SavedListAge::useSavedLists(m_folder);
        Source source;
        source.ids = {11, 12};
        {
            V2rayController first;
            first.setFetcher(source.v2ray());
            QVERIFY(runTask(first.load()).ok());
        }
        V2rayController ctl;
        ctl.setFetcher(source.v2ray());
        source.failing = true;
        // Offered before any fetch (the failure panel's button), then kept by failed loads.
        QVERIFY(ctl.showSaved());
        // The checks come before the load: the first pass sees what showSaved() left, the second
        // what a failed load left.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(idsOf(ctl.items()), (QList<qint64>{12, 11}));
            QVERIFY(ctl.savedMark().startsWith(QStringLiteral("Offline list, saved ")));
            QVERIFY(!ctl.loadFailed());
            QVERIFY(!ctl.hasMore());
            QVERIFY(runTask(ctl.load()).ok());
        }
        source.failing = false;
        source.ids = {13};
        // Once the source answers, the one fresh item has to replace both the list on show and the
        // file.
        QVERIFY(runTask(ctl.reload()).ok());
        QCOMPARE(idsOf(ctl.items()), QList<qint64>{13});
        QCOMPARE(ctl.savedMark(), QString());
        QCOMPARE(idsOf(SavedListAge::store()->v2ray()->items), QList<qint64>{13});
    }

    // Controllers made without the saved lists (tests, tools) neither read nor write them.
    void withoutSavedListsNothingIsKept() {
        // No call to useSavedLists here: that is the condition under test.
        Source source;
        source.ids = {1};
        ProxyController ctl;
        ctl.setFetcher(source.proxies());
        QVERIFY(runTask(ctl.load(QStringLiteral("my"))).ok());
        // These SavedLists objects serve to work out paths. Both this test's folder and the
        // default one are looked at, in case a controller fell back to the latter.
        QVERIFY(!QFile::exists(SavedLists(m_folder).fileOf(QStringLiteral("proxies-my"))));
        QVERIFY(!QFile::exists(SavedLists(SavedLists::defaultFolder()).fileOf(QStringLiteral("proxies-my"))));
        QVERIFY(!ctl.showSaved(QStringLiteral("my")));
    }
};

// Runs on QCoreApplication, so no display is needed. The .moc include below belongs to the
// Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(TestSavedLists)
#include "tst_saved_lists.moc"

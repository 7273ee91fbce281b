/*
 * Exercises PrefStore, a typed key-value store kept in a JSON file, and StorageManager, which
 * holds a shared instance of it. Setters change memory at once and return a task that finishes
 * when the value is on disk or throws PrefWriteError; a timer, a flush or the store's destruction
 * triggers the save. Most checks therefore write through one store and read the file or a second
 * store on the same path. The rest provoke damaged files, blocked paths and short writes, to show
 * that existing data survives and that failures reach the waiting writer.
 */
#include "platform/pref_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <limits>
#include <memory>

namespace {

// A file that cannot be opened looks the same as an empty one, so callers that care about the
// difference also check that it exists.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data) {
    // The folder is created first, because a fresh temporary folder does not yet contain the
    // subfolder of the preferences path.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The mask drops the file type and keeps the permission and special bits, so a regular file's
// 0100600 becomes 0600. A failed stat gives -1, which matches no expected mode.
int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// What one typed read gives, as a variant (invalid = no value), so a row can compare all four.
QVariant readAs(const PrefStore &s, const QString &key, char type) {
    switch (type) {
    case 'b':
        // The condition tests whether a value is present, not what it is, so a stored false still
        // comes back as a valid variant; the same goes for 0 and empty text below.
        if (auto v = s.getBool(key))
            return *v;
        break;
    case 'i':
        // The explicit qint64 gives the variant the same type as the one in the data rows, which
        // the comparison relies on.
        if (auto v = s.getInt(key))
            return QVariant::fromValue<qint64>(*v);
        break;
    case 's':
        if (auto v = s.getString(key))
            return *v;
        break;
    case 'l':
        if (auto v = s.getStringList(key))
            return *v;
        break;
    }
    return {};
}

// Letters other than b, i and s write a list. The returned task may be dropped, since the value
// can be read back from memory right after the call.
QCoro::Task<> writeAs(PrefStore &s, const QString &key, char type, const QVariant &value) {
    switch (type) {
    case 'b':
        return s.setBool(key, value.toBool());
    case 'i':
        return s.setInt(key, value.value<qint64>());
    case 's':
        return s.setString(key, value.toString());
    default:
        return s.setStringList(key, value.toStringList());
    }
}

// Lowers the largest file this process may write, the way a nearly full disk cuts a write
// short. SIGXFSZ is ignored so that the write fails (EFBIG) instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // Ignored before the limit drops, so there is no moment in which an oversized write would
        // end the process.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        // Only the soft limit is lowered. An unprivileged process may raise that again up to the
        // hard limit, which is what lets the destructor restore it.
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undone in reverse: the limit goes back up before the signal regains its old handler.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would restore the process-wide limit and handler a second time, at the wrong moment.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

class TestPrefStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_path;

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so every one starts with an
    // empty folder. Replacing the pointer deletes the previous one.
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // The ombrel folder is not created here, so the store has to make it on its first save.
        m_path = m_tmp->filePath(QStringLiteral("ombrel/preferences.json"));
    }

    void typedValuesSurviveRestart_data() {
        QTest::addColumn<char>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("bool true") << 'b' << QVariant(true);
        QTest::newRow("bool false") << 'b' << QVariant(false);
        QTest::newRow("int zero") << 'i' << QVariant::fromValue<qint64>(0);
        QTest::newRow("int max") << 'i' << QVariant::fromValue(std::numeric_limits<qint64>::max());
        QTest::newRow("int min") << 'i' << QVariant::fromValue(std::numeric_limits<qint64>::min());
        // 2^53 + 1 is 9007199254740993, which a double rounds to 9007199254740992; the row fails
        // if the number passes through one on its way to or from the file.
        QTest::newRow("int beyond double") << 'i' << QVariant::fromValue<qint64>((qint64(1) << 53) + 1);
        QTest::newRow("text empty") << 's' << QVariant(QString(""));
        QTest::newRow("text rtl, quotes, newline") << 's' << QVariant(QStringLiteral("سلام \"x\"\n\\ {}"));
        QTest::newRow("list empty") << 'l' << QVariant(QStringList());
        QTest::newRow("list with empty item") << 'l' << QVariant(QStringList{"a", "", "ب"});
    }

    // Each value reads back as its own type only, at once and from a new store on the same file.
    void typedValuesSurviveRestart() {
        QFETCH(char, type);
        QFETCH(QVariant, value);
        const QString key = QStringLiteral("k");
        auto check = [&](const PrefStore &s) {
            // Reads the key as all four types: the written one must give the value, the other
            // three nothing.
            for (char t : {'b', 'i', 's', 'l'}) {
                const QVariant got = readAs(s, key, t);
                if (t == type)
                    QCOMPARE(got, value);
                else
                    QVERIFY2(!got.isValid(), qPrintable(QStringLiteral("read as %1 gave a value").arg(t)));
            }
        };
        {
            PrefStore s(m_path);
            // Not awaited: the first check reads from memory, and the end of the scope destroys
            // the store, which must save the value for the reopened one.
            writeAs(s, key, type, value);
            check(s);
        }
        PrefStore reopened(m_path);
        check(reopened);
        QCOMPARE(reopened.keys(), QStringList{key});
    }

    void removedKeyStaysGone() {
        {
            PrefStore s(m_path);
            s.setString("a", "1");
            s.setString("b", "2");
            // Puts "a" on disk first, so the removal has to take it out of an existing file and
            // not just out of memory. The removal itself is left for the store's destruction to
            // save.
            s.flush();
            s.remove("a");
            QVERIFY(!s.getString("a"));
        }
        PrefStore reopened(m_path);
        QVERIFY(!reopened.contains("a"));
        QCOMPARE(reopened.getString("b"), QString("2"));
    }

    void burstCostsOneFileWrite() {
        PrefStore s(m_path);
        // Spreads 1000 writes over n0 to n9. The event loop does not run in between, so no timer
        // can save part of the burst; n9 ends at 999.
        for (int i = 0; i < 1000; ++i)
            s.setInt(QStringLiteral("n%1").arg(i % 10), i);
        QCoro::waitFor(s.setString("last", "done"));
        QCOMPARE(s.writeCount(), 1);

        for (int i = 0; i < 1000; ++i)
            s.setInt("n0", -i);
        // The loop leaves n0 at -999, and this later value replaces it before the second save.
        QCoro::waitFor(s.setInt("n0", 4242));
        QCOMPARE(s.writeCount(), 2);

        PrefStore reopened(m_path);
        QCOMPARE(reopened.getInt("n0"), 4242);
        QCOMPARE(reopened.getInt("n9"), 999);
        QCOMPARE(reopened.getString("last"), QString("done"));
    }

    // The writer resumes only after the file holds its value, however the write is triggered.
    // A store that goes resumes its writers before it is gone, even when the event loop that
    // was to resume them never runs again (the exit after aboutToQuit's flush): a writer left
    // suspended would never end.
    void awaitedWriteIsOnDisk_data() {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("save timer") << "timer";
        QTest::newRow("explicit flush") << "flush";
        QTest::newRow("store destroyed") << "destroy";
        QTest::newRow("flushed, then destroyed before the loop ran") << "flush+destroy";
    }
    void awaitedWriteIsOnDisk() {
        QFETCH(QString, trigger);
        // Held by raw pointer because some rows destroy the store in the middle of the test.
        auto *s = new PrefStore(m_path);
        bool resumed = false;
        QByteArray onDiskAtResume;
        // The coroutine reaches its captures through this lambda object, so the lambda needs a
        // name and must live until the writer has finished. After the co_await it must not use the
        // store, which may be in its destructor by then.
        auto writer = [&]() -> QCoro::Task<> {
            co_await s->setString("deviceId", "abc-123");
            resumed = true;
            onDiskAtResume = readAll(m_path);
        };
        writer();
        // The call ran the writer up to its co_await, and setting the value must not have written
        // the file yet.
        QVERIFY(!resumed);
        QVERIFY(!QFile::exists(m_path));

        // "flush" and "flush+destroy" both start this way, and "destroy" and "flush+destroy" both
        // match the test after it. "timer" matches neither and is served by the event loop in
        // QTRY_VERIFY.
        if (trigger.startsWith("flush"))
            QVERIFY(s->flush());
        if (trigger.endsWith("destroy")) {
            // The exchange leaves s null, so the delete at the end does nothing in these rows.
            delete std::exchange(s, nullptr);
            // Checked without running the event loop, so the destructor itself must have resumed
            // the writer.
            QVERIFY(resumed);
        }
        QTRY_VERIFY(resumed);
        QVERIFY2(onDiskAtResume.contains("abc-123"), onDiskAtResume.constData());
        delete s;
    }

    // A write that cannot reach the disk fails its writer, and is written later.
    void failedWriteFailsItsWriterAndIsRetried() {
        // A regular file in the folder's place makes creating the folder fail even for root, which
        // permissions alone would not.
        const QString blocker = m_tmp->filePath("blocked");
        writeAll(blocker, "a file where the folder should be");
        const QString path = blocker + "/preferences.json";
        PrefStore s(path);
        bool resumed = false;
        bool failed = false;
        auto writer = [&]() -> QCoro::Task<> {
            try {
                co_await s.setBool("isInstall", true);
            } catch (const PrefWriteError &) {
                failed = true;
            }
            resumed = true;
        };
        // Must be registered before the save runs. QtTest also fails the test if the expected
        // warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^preferences: cannot write "));
        writer();
        QTRY_VERIFY(resumed);
        QVERIFY(failed);
        // Failed attempts are not counted, and the value stays readable in memory.
        QCOMPARE(s.writeCount(), 0);
        QCOMPARE(s.getBool("isInstall"), true);

        QVERIFY(QFile::remove(blocker));
        // Nothing was set again, so the store must still regard the earlier value as unsaved.
        QVERIFY(s.flush());
        QCOMPARE(PrefStore(path).getBool("isInstall"), true);
    }

    // A write cut short (full disk) never replaces the good file, fails its writer, and is
    // written once the disk takes it again.
    void fullDiskKeepsTheGoodFile() {
        {
            PrefStore s(m_path);
            // The 24 entries push the file past 1024 bytes, as checked below, so a limit of 512
            // bytes is sure to cut a save of the whole set.
            for (int i = 0; i < 24; ++i)
                s.setString(QStringLiteral("quality.203.0.113.%1:443").arg(i), "28928160:87,28928165:-1");
            QVERIFY(s.flush());
        }
        const QByteArray good = readAll(m_path);
        QVERIFY(good.size() > 1024);

        PrefStore s(m_path);
        // The short delays let the save and its retry both happen within the time the QTRY macros
        // wait.
        s.setSaveDelay(0);
        s.setRetryDelay(50);
        std::optional<QString> outcome;
        auto writer = [&]() -> QCoro::Task<> {
            try {
                co_await s.setString("domain", "https://a.example/");
                outcome = QStringLiteral("stored");
            } catch (const PrefWriteError &e) {
                outcome = QString::fromUtf8(e.what());
            }
        };
        {
            // The limit must span the wait below, because the save runs from the event loop and
            // not inside the writer's call.
            FileSizeLimit limit(512);
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^preferences: cannot write .*preferences\\.json"));
            writer();
            QTRY_VERIFY(outcome);
            QVERIFY2(*outcome != "stored", "a failed save resumed its writer as a success");
            QCOMPARE(readAll(m_path), good);
            // Hidden files are listed too, so a partly written temporary file left behind would be
            // noticed.
            QCOMPARE(QDir(QFileInfo(m_path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{"preferences.json"});
            QCOMPARE(s.getString("domain"), QString("https://a.example/")); // still held in memory
        }
        // Retried without another write once the file can grow again.
        QTRY_COMPARE(PrefStore(m_path).getString("domain"), QString("https://a.example/"));
        // The 24 earlier entries and the new one.
        QCOMPARE(PrefStore(m_path).keys().size(), 25);
    }

    void corruptFileKeptAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray("{\"domain\":{\"t\":\"s\",\"v\":\"https:/");
        // Valid JSON, but the root is not an object, so it counts as corrupt too.
        QTest::newRow("array root") << QByteArray("[1,2,3]");
        QTest::newRow("empty") << QByteArray();
        // The length is given because the data begins with a zero byte, which would otherwise end
        // it: three escaped bytes plus seven letters make 10.
        QTest::newRow("binary") << QByteArray("\x00\xff\x10garbage", 10);
    }
    void corruptFileKeptAside() {
        QFETCH(QByteArray, content);
        QStringList kept;
        for (int round = 0; round < 2; ++round) { // twice: the second must not replace the first copy
            // In the second round this overwrites the good file that the first round saved.
            writeAll(m_path, content);
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^preferences: .* was kept as .*starting empty$"));
            PrefStore s(m_path);
            QVERIFY(s.keys().isEmpty());
            QVERIFY(!s.quarantinedPath().isEmpty());
            QVERIFY(!QFile::exists(m_path));
            QCOMPARE(readAll(s.quarantinedPath()), content);
            kept << s.quarantinedPath();

            s.setString("domain", "https://b/");
            QVERIFY(s.flush());
            QCOMPARE(PrefStore(m_path).getString("domain"), QString("https://b/"));
        }
        QVERIFY(kept[0] != kept[1]);
        QCOMPARE(readAll(kept[0]), content);
    }

    // One odd entry (hand edit, another version's format) is not read, and not lost either:
    // later saves write it back as it was, until the key is written anew.
    void malformedEntryKeptAsItWas() {
        // Three of the five entries are odd: "num" holds a JSON number under type "i", "bare" is
        // not an object, and "list" contains an item that is not text.
        writeAll(m_path, "{\"ok\":{\"t\":\"b\",\"v\":true},\"num\":{\"t\":\"i\",\"v\":12},\"bare\":5,"
                         "\"list\":{\"t\":\"l\",\"v\":[\"a\",1]},\"s\":{\"t\":\"s\",\"v\":\"x\"}}");
        {
            PrefStore s(m_path);
            QVERIFY(s.quarantinedPath().isEmpty());
            QCOMPARE(s.getBool("ok"), true);
            QCOMPARE(s.getString("s"), QString("x"));
            for (const char *k : {"num", "bare", "list"})
                QVERIFY2(!s.contains(k), k);
            QStringList kept = s.keptKeys();
            kept.sort();
            QCOMPARE(kept, QStringList({"bare", "list", "num"}));
            s.setSaveDelay(0);
            QCoro::waitFor(s.setString("s", "y"));
            // Writing the key anew replaces its odd entry, so the kept keys go from three to two.
            QCoro::waitFor(s.setInt("num", 13));
        }
        const QJsonObject onDisk = QJsonDocument::fromJson(readAll(m_path)).object();
        QCOMPARE(onDisk.value("bare"), QJsonValue(5));
        // Both items are still there, so the odd one was not dropped when the entry was written
        // back.
        QCOMPARE(onDisk.value("list").toObject().value("v").toArray().size(), 2);
        PrefStore again(m_path);
        QCOMPARE(again.getString("s"), QString("y"));
        QCOMPARE(again.getInt("num"), 13);
        QCOMPARE(again.keptKeys().size(), 2);
    }

    // A store that could not be read must not be replaced by an empty one: nothing is
    // written, every awaited write fails, and the reason names the file.
    void unreadableStoreIsNeverOverwritten() {
        QVERIFY(QDir().mkpath(m_path)); // a folder where the file belongs
        writeAll(m_path + "/inside", "the user's own");
        // The second run shows that the first left nothing behind that would make the path usable.
        for (int run = 0; run < 2; ++run) {
            PrefStore s(m_path);
            s.setSaveDelay(0);
            QVERIFY(s.openError().contains(m_path));
            bool resumed = false;
            bool failed = false;
            auto writer = [&]() -> QCoro::Task<> {
                try {
                    co_await s.setBool("isInstall", true);
                } catch (const PrefWriteError &) {
                    failed = true;
                }
                resumed = true;
            };
            writer();
            QTRY_VERIFY(resumed);
            QVERIFY(failed);
            QCOMPARE(s.getBool("isInstall"), true); // the run goes on in memory
            // Flush reports the failure as well, not only the awaited write.
            QVERIFY(!s.flush());
        }
        QVERIFY(QFileInfo(m_path).isDir());
        QCOMPARE(readAll(m_path + "/inside"), QByteArray("the user's own"));
    }

    void ownerOnlyPermissions() {
        const mode_t old = ::umask(0); // a permissive umask must not widen them
        {
            PrefStore s(m_path);
            s.setString("sessionToken", "t");
            QVERIFY(s.flush());
        }
        ::umask(old);
        QCOMPARE(modeOf(QFileInfo(m_path).absolutePath()), 0700);
        QCOMPARE(modeOf(m_path), 0600);

        // Widens the existing file to 0644, so the next save must bring it back to 0600 instead of
        // carrying the old mode over.
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther));
        PrefStore s(m_path);
        s.setString("sessionToken", "u");
        QVERIFY(s.flush());
        QCOMPARE(modeOf(m_path), 0600);
    }

    void defaultPathFollowsXdg_data() {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << QByteArray("/x/cfg") << "/x/cfg/ombrel/preferences.json";
        QTest::newRow("unset") << QByteArray() << QDir::homePath() + "/.config/ombrel/preferences.json";
        // The XDG base directory rules accept only absolute paths, so a relative one gives the
        // same result as an unset variable.
        QTest::newRow("relative ignored")
            << QByteArray("rel/cfg") << QDir::homePath() + "/.config/ombrel/preferences.json";
    }
    void defaultPathFollowsXdg() {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        if (xdg.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", xdg);
        const QString got = PrefStore::defaultPath();
        qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(got, expected);
    }

    void storageManagerOpensOnceAndFlushesAtShutdown() {
        // The pointer is shared by the whole process, so this holds only while no earlier test
        // leaves a store open.
        QVERIFY(!StorageManager::prefs);
        PrefStore *p = StorageManager::init(m_path);
        // The second call returns the open store and does not switch to the other path.
        QCOMPARE(StorageManager::init(m_tmp->filePath("other.json")), p);
        // Not awaited, so the shutdown has to get it onto disk.
        StorageManager::prefs->setInt("lastread", 7);
        StorageManager::shutdown();
        QVERIFY(!StorageManager::prefs);
        QCOMPARE(PrefStore(m_path).getInt("lastread"), 7);
    }
};

QTEST_GUILESS_MAIN(TestPrefStore)
#include "tst_pref_store.moc"

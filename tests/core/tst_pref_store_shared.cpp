// The app and ombrel-cli share one preference file. Stores that write it at the same time,
// in one process or in two, keep each other's keys: a write re-reads the file under a lock
// and changes only the keys its own store changed.
//
// The same executable is the second process: started with --writer PATH PREFIX COUNT it
// writes COUNT keys PREFIX0… one file write each, then exits.
#include "platform/pref_store.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

QCoro::Task<> writeKeys(PrefStore *store, QString prefix, int count) {
    for (int i = 0; i < count; ++i)
        co_await store->setInt(prefix + QString::number(i), i);
    QCoreApplication::quit();
}

int runWriter(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    PrefStore store(QString::fromLocal8Bit(argv[2]));
    store.setSaveDelay(0);
    writeKeys(&store, QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    return app.exec();
}

QJsonObject stored(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

class TestPrefStoreShared : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("ombrel/preferences.json"));
        QFile::remove(m_path);
    }

    // Two stores on one file, each a process of its own in effect. A script step is
    // "A+k" (A sets k to "A"), "A-k" (A removes k) or "A!" (A writes its file now); the
    // file starts with x = "old".
    void twoStoresOnOneFile_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected"); // what the file holds at the end, sorted
        QTest::newRow("each keeps the other's new key") << "A+a A! B+b B! A+c A!"
                                                        << "a=A b=B c=A x=old";
        QTest::newRow("both pending at once") << "A+a B+b A! B!"
                                              << "a=A b=B x=old";
        QTest::newRow("a removal elsewhere is not undone") << "B-x B! A+a A!"
                                                           << "a=A";
        QTest::newRow("a removal here is not undone") << "A-x A! B+b B!"
                                                      << "b=B";
        QTest::newRow("the same key: the last write wins") << "A+k B+k B! A!"
                                                           << "k=A x=old";
        QTest::newRow("a key set again after the other removed it") << "A-x A! B+x B!"
                                                                    << "x=B";
    }
    void twoStoresOnOneFile() {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        {
            PrefStore seed(m_path);
            seed.setString(QStringLiteral("x"), QStringLiteral("old"));
            QVERIFY(seed.flush());
        }
        PrefStore a(m_path);
        PrefStore b(m_path);
        for (PrefStore *s : {&a, &b})
            s->setSaveDelay(60000); // written only where the script says
        for (const QString &step : script.split(QLatin1Char(' '))) {
            PrefStore *s = step.startsWith(QLatin1Char('A')) ? &a : &b;
            const QString key = step.mid(2);
            if (step.at(1) == QLatin1Char('+'))
                s->setString(key, step.left(1));
            else if (step.at(1) == QLatin1Char('-'))
                s->remove(key);
            else
                QVERIFY(s->flush());
        }
        QStringList shown;
        const QJsonObject file = stored(m_path);
        for (auto it = file.begin(); it != file.end(); ++it)
            shown << it.key() + QLatin1Char('=') +
                         it.value().toObject().value(QStringLiteral("v")).toString();
        shown.sort();
        QCOMPARE(shown.join(QLatin1Char(' ')), expected);
        // The last writer also sees, in memory, everything the file holds.
        PrefStore *last = script.endsWith(QStringLiteral("A!")) ? &a : &b;
        QStringList held;
        for (const QString &key : last->keys())
            held << key + QLatin1Char('=') + last->getString(key).value_or(QString());
        held.sort();
        QCOMPARE(held.join(QLatin1Char(' ')), expected);
    }

    // Two processes write their own keys as fast as they can, each key its own file write.
    void twoProcessesWritingAtOnce() {
        constexpr int count = 150;
        std::unique_ptr<QProcess> writers[2];
        const QString prefixes[2] = {QStringLiteral("app"), QStringLiteral("cli")};
        for (int w = 0; w < 2; ++w) {
            writers[w] = std::make_unique<QProcess>();
            writers[w]->setProcessChannelMode(QProcess::ForwardedChannels);
            writers[w]->start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--writer"), m_path, prefixes[w], QString::number(count)});
        }
        for (auto &writer : writers) {
            QVERIFY2(writer->waitForFinished(120000), qPrintable(writer->errorString()));
            QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
            QCOMPARE(writer->exitCode(), 0);
        }
        PrefStore reread(m_path);
        QVERIFY(reread.quarantinedPath().isEmpty());
        QStringList missing;
        for (const QString &prefix : prefixes)
            for (int i = 0; i < count; ++i)
                if (reread.getInt(prefix + QString::number(i)) != i)
                    missing << prefix + QString::number(i);
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("lost: ") + missing.join(QLatin1Char(' '))));
        QVERIFY(!QFile::exists(m_path + QStringLiteral(".lock")));
    }

    // While another process holds the lock the write waits, then fails and is tried again;
    // nothing is written around the lock and nothing is lost.
    void aHeldLockDelaysTheWrite() {
        PrefStore s(m_path);
        s.setSaveDelay(0);
        s.setRetryDelay(100);
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        // Held the way another process holds it: an flock on the lock file.
        int held =
            ::open(QFile::encodeName(m_path + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

        std::optional<QString> outcome;
        auto writer = [&]() -> QCoro::Task<> {
            try {
                co_await s.setString(QStringLiteral("domain"), QStringLiteral("https://a.example/"));
                outcome = QStringLiteral("stored");
            } catch (const PrefWriteError &e) {
                outcome = QString::fromUtf8(e.what());
            }
        };
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^preferences: cannot write .*another process holds"));
        writer();
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 15000);
        QVERIFY2(outcome->contains(QStringLiteral("another process holds")), qPrintable(*outcome));
        QVERIFY(!QFile::exists(m_path));

        ::close(held);
        QTRY_COMPARE_WITH_TIMEOUT(PrefStore(m_path).getString(QStringLiteral("domain")),
                                  QString("https://a.example/"), 15000);
    }
};

int main(int argc, char **argv) {
    if (argc == 5 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(argc, argv);
    QCoreApplication app(argc, argv);
    TestPrefStoreShared test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pref_store_shared.moc"

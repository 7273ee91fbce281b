// A process that writes the preference store in bursts is killed (SIGKILL) again and
// again at random moments: the file must parse after every kill, and every write the
// store acknowledged (its writer resumed) must be in it.
//
// The same executable is the writer: started with --write-burst PATH it writes until it
// is killed and prints the number of each acknowledged burst on its own line.
#include "platform/pref_store.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

constexpr int kKeys = 8;

// One burst `n`: every key and a growing list take `n` at once; the writer acknowledges
// `n` once the store says it is on disk.
QCoro::Task<> writeBursts(PrefStore *store) {
    qint64 n = store->getInt(QStringLiteral("burst")).value_or(0);
    QStringList list = store->getStringList(QStringLiteral("list")).value_or(QStringList());
    for (;;) {
        ++n;
        for (int k = 0; k < kKeys; ++k)
            store->setInt(QStringLiteral("key%1").arg(k), n);
        list.append(QString::number(n));
        if (list.size() > 40)
            list.removeFirst();
        store->setStringList(QStringLiteral("list"), list);
        co_await store->setInt(QStringLiteral("burst"), n);
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}

int runWriter(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    PrefStore store(QString::fromLocal8Bit(argv[2]));
    store.setSaveDelay(0);
    writeBursts(&store);
    return app.exec();
}

} // namespace

class TestPrefStoreKill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyAcknowledgedWriteSurvivesKill() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("ombrel/preferences.json"));
        auto *random = QRandomGenerator::global();
        qint64 acknowledged = 0;

        for (int round = 0; round < 200; ++round) {
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-burst"), path});
            QVERIFY2(writer.waitForStarted(10000), qPrintable(writer.errorString()));
            // Most rounds let some bursts land first; some kill the writer while it opens the store.
            if (round % 8 != 0) {
                QDeadlineTimer firstAck(10000);
                while (!writer.canReadLine() && !firstAck.hasExpired())
                    writer.waitForReadyRead(int(firstAck.remainingTime()));
                QVERIFY2(writer.canReadLine(), "the writer acknowledged nothing");
                QTest::qSleep(random->bounded(25));
            }
            writer.kill();
            QVERIFY(writer.waitForFinished(10000));
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

            QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
            lines.removeLast(); // empty, or a line the kill cut short
            for (const QByteArray &line : lines)
                acknowledged = std::max(acknowledged, line.toLongLong());

            if (!QFile::exists(path)) {
                QCOMPARE(acknowledged, 0);
                continue;
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
            QVERIFY2(error.error == QJsonParseError::NoError && doc.isObject(),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(error.errorString())));

            PrefStore reread(path);
            QVERIFY(reread.quarantinedPath().isEmpty());
            const qint64 burst = reread.getInt(QStringLiteral("burst")).value_or(0);
            QVERIFY2(burst >= acknowledged,
                     qPrintable(QStringLiteral("round %1: burst %2 acknowledged, %3 stored")
                                    .arg(round)
                                    .arg(acknowledged)
                                    .arg(burst)));
            // A burst reaches the disk whole: every key holds the stored burst's number.
            for (int k = 0; k < kKeys; ++k)
                QCOMPARE(reread.getInt(QStringLiteral("key%1").arg(k)).value_or(-1), burst);
            if (burst > 0)
                QCOMPARE(reread.getStringList(QStringLiteral("list")).value_or(QStringList()).last(),
                         QString::number(burst));
        }
        QVERIFY2(acknowledged > 0, "no burst was ever acknowledged");
        qInfo("%lld bursts acknowledged", static_cast<long long>(acknowledged));
    }
};

int main(int argc, char **argv) {
    if (argc == 3 && qstrcmp(argv[1], "--write-burst") == 0)
        return runWriter(argc, argv);
    QCoreApplication app(argc, argv);
    TestPrefStoreKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pref_store_kill.moc"

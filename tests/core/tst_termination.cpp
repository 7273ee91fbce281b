// SIGTERM, SIGINT and SIGHUP end the program the way closing its window does: pending
// (coalesced, not yet written) preference changes reach the disk and the exit status is 0.
//
// The same executable is the saver: started with --hold PATH it makes one change that the
// store would only write a minute later, says "ready" and waits in the event loop.
#include "platform/pref_store.h"
#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

int runHolder(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TerminationSignals::install();
    PrefStore store(QString::fromLocal8Bit(argv[2]));
    store.setSaveDelay(60000);
    store.setString(QStringLiteral("pending"), QStringLiteral("kept"));
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

QString storedPending(const QString &path) {
    if (!QFile::exists(path))
        return QStringLiteral("<no file>");
    return PrefStore(path).getString(QStringLiteral("pending")).value_or(QStringLiteral("<absent>"));
}

} // namespace

class TestTermination : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signalSavesAndExitsCleanly_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalSavesAndExitsCleanly() {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("preferences.json"));

        QProcess holder;
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), path});
        QVERIFY(holder.waitForStarted());
        QVERIFY2(holder.waitForReadyRead(20000), "the holder never became ready");
        QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));
        QVERIFY2(!QFile::exists(path), "the change was written before the signal; the test shows nothing");

        ::kill(static_cast<pid_t>(holder.processId()), signalNumber);
        QVERIFY2(holder.waitForFinished(20000), "the holder did not exit after the signal");
        QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(holder.exitCode(), 0);
        QCOMPARE(storedPending(path), QStringLiteral("kept"));
    }

    // The program itself: a terminated start leaves with status 0, not 143.
    void applicationExitsCleanlyOnSigterm() {
        const QString bin = qEnvironmentVariable("OMBREL_BIN_DIR") + QStringLiteral("/ombrel");
        if (!QFile::exists(bin))
            QSKIP("the ombrel executable is not built");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(bin, {});
        QVERIFY(app.waitForStarted());
        // The handlers are in place right after the application object; give a loaded
        // machine ample time to get there and into the event loop.
        QTest::qWait(3000);
        QCOMPARE(app.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        const bool finished = app.waitForFinished(20000);
        if (!finished)
            app.kill();
        QVERIFY2(finished, app.readAll().constData());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }
};

int main(int argc, char **argv) {
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0)
        return runHolder(argc, argv);
    QCoreApplication app(argc, argv);
    TestTermination test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_termination.moc"

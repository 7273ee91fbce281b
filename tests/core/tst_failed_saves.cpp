// The callers of preference writes, when the store cannot save (full disk, read-only
// folder): the failed write fails only its own operation; nothing is left stuck.
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/boot_controller.h"
#include "controllers/news_controller.h"
#include "platform/pref_store.h"
#include "quality/server_quality_service.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

class TestFailedSaves : public QObject {
    Q_OBJECT

    std::unique_ptr<ClientFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    // A store whose folder is a file: every save fails.
    void init() {
        m_fixture = std::make_unique<ClientFixture>(
            QStringLiteral("http://127.0.0.1:%1/").arg(TestHttpServer::refusedPort()));
        m_dir = std::make_unique<QTemporaryDir>();
        const QString blocker = m_dir->filePath(QStringLiteral("blocked"));
        StorageManager::shutdown();
        StorageManager::prefs = new PrefStore(blocker + QStringLiteral("/preferences.json"));
        StorageManager::prefs->setSaveDelay(0);
        // Blocked after the store opened: one found unusable at open stops the boot.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^preferences: cannot write ")));
    }
    void cleanup() {
        m_fixture.reset(); // closes the store too
        m_dir.reset();
    }

    void bootGoesOn() {
        Static::ip = {};
        Static::aux = {};
        BootController boot;
        boot.setFallbackListUrls({});
        const auto out = runTask(boot.run(), 10000);
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QVERIFY(boot.failed());
        QCOMPARE(StorageManager::prefs->getInt(QStringLiteral("lastread")), qint64(0));
    }

    void messagesPullEnds() {
        NewsController news;
        QSignalSpy refreshing(&news, &NewsController::refreshingChanged);
        news.pull();
        QVERIFY(news.refreshing());
        QTRY_VERIFY(!news.refreshing());
    }

    void probeKeepsItsResult() {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        ServerQualityService service;
        const auto out = runTask(
            service.probeAndRecord(QStringLiteral("127.0.0.1"), QString::number(listener.serverPort())));
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QVERIFY(out.value->has_value());
        QCOMPARE(
            service.historyFor(QStringLiteral("127.0.0.1"), QString::number(listener.serverPort())).size(),
            1);
    }
};

QTEST_GUILESS_MAIN(TestFailedSaves)
#include "tst_failed_saves.moc"

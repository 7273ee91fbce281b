// The installation's credentials across runs and keyrings (a keyring that lost them, one
// that answers late), and a preference store that cannot keep anything: what the boot
// does about each.
#include "client/http_connection.h"
#include "client/secret_store.h"
#include "client/sqlite_db_provider.h"
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/boot_controller.h"
#include "log_lines.h"
#include "platform/pref_store.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QCoroTimer>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A keyring whose entries outlive one run of the program. While locked every call waits
// for the unlock prompt to be answered; one that refuses every call stands for a desktop
// without a Secret Service.
struct KeyringWorld {
    QHash<QString, QString> entries;
    QDeadlineTimer unlocked{0};
    bool refusing = false;
    int reads = 0; // read calls that reached the keyring

    void lockFor(int ms) { unlocked = QDeadlineTimer(ms); }
    QCoro::Task<> waitUnlocked() const {
        const qint64 left = unlocked.remainingTime();
        if (left > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(left));
    }
};

class WorldKeyring : public KeyringBackend {
public:
    explicit WorldKeyring(std::shared_ptr<KeyringWorld> world) : m_world(std::move(world)) {}

    QCoro::Task<ReadResult> read(QString key) override {
        const std::shared_ptr<KeyringWorld> world = m_world;
        ++world->reads;
        co_await world->waitUnlocked();
        if (world->refusing)
            co_return ReadResult{};
        if (!world->entries.contains(key))
            co_return ReadResult{Status::NotFound, {}};
        co_return ReadResult{Status::Ok, world->entries.value(key)};
    }
    QCoro::Task<bool> write(QString key, QString value) override {
        const std::shared_ptr<KeyringWorld> world = m_world;
        co_await world->waitUnlocked();
        if (world->refusing)
            co_return false;
        world->entries.insert(key, value);
        co_return true;
    }

private:
    std::shared_ptr<KeyringWorld> m_world;
};

// The catalogue service as far as the boot needs it; each registration gets a new token.
struct Catalogue {
    int tokens = 0;
    CannedReply answer(const RecordedRequest &r) {
        auto ok = [](const QByteArray &data) {
            return CannedReply::json(R"({"success":true,"data":)" + data + "}");
        };
        if (r.path == "/api/ping")
            return CannedReply::json(R"({"success":true})");
        if (r.path == "/api/users")
            return ok(R"({"token":"tok-)" + QByteArray::number(++tokens) + R"("})");
        if (r.path == "/api/version")
            return ok(R"({"forceUpdate":false,"hasUpdate":false,"text":"","persiantext":""})");
        if (r.path == "/api/news")
            return ok(R"([{"id":9,"title":"t","content":"c","inline":false,"link":""}])");
        if (r.path == "/api/ads" || r.path == "/api/proxies/rewarded")
            return ok("[]");
        return CannedReply::json(R"({"success":true})");
    }
};

QList<RecordedRequest> requestsTo(const TestHttpServer &server, const QByteArray &path) {
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : server.requests)
        if (r.path == path)
            out << r;
    return out;
}

// One start of the program on the preference file at `path`, with the keyring of `world`.
void startRun(const QString &path, const std::shared_ptr<KeyringWorld> &world, const TestHttpServer &server,
              std::chrono::milliseconds keyringBound = 5000ms) {
    StorageManager::shutdown();
    StorageManager::init(path);
    StorageManager::prefs->setSaveDelay(0);
    SecretStore::setInstance(
        std::make_unique<KeyringSecretStore>(std::make_unique<WorldKeyring>(world), keyringBound));
    Static::reset();
    Static::ip = {QString(server.baseUrl()).replace("http://", "https://")};
    Static::aux = {};
    httpConnection::con()->clearToken();
}

std::unique_ptr<BootController> newBoot() {
    auto boot = std::make_unique<BootController>();
    boot->setFallbackListUrls({});
    BootTimings timings;
    timings.keyringRetryPause = 20ms;
    boot->setTimings(timings);
    return boot;
}

} // namespace

class TestCredentials : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A keyring that has not answered within its bound has not said "absent": the read
    // fails as unknown, the keyring is asked again later, and the late answer is used
    // without a second prompt.
    void slowKeyringIsUnknownNotAbsent_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("value in the keyring") << true;
        QTest::newRow("nothing in the keyring") << false;
    }
    void slowKeyringIsUnknownNotAbsent() {
        QFETCH(bool, present);
        ClientFixture fixture;
        auto world = std::make_shared<KeyringWorld>();
        if (present)
            world->entries.insert("deviceId", "d-1");
        world->lockFor(1500);
        KeyringSecretStore store(std::make_unique<WorldKeyring>(world), 100ms);

        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto early = runTask(store.read("deviceId"));
            QVERIFY(early.finished);
            QVERIFY2(early.apiError() && SecretStore::isUnknown(*early.apiError()),
                     qPrintable(early.errorText()));
        }
        QCOMPARE(world->reads, 1); // the second read waited for the call already made: one prompt
        QVERIFY(store.keyringAvailable());
        QTest::qWait(int(world->unlocked.remainingTime()) + 20);
        const auto late = runTask(store.read("deviceId"));
        QVERIFY2(late.ok(), qPrintable(late.errorText()));
        QCOMPARE(*late.value, present ? std::optional<QString>("d-1") : std::nullopt);

        // A slow write keeps its value in the file meanwhile; the keyring takes it later.
        world->lockFor(300);
        QVERIFY(runTask(store.write("sessionToken", "t-1")).ok());
        QCOMPARE(*runTask(store.read("sessionToken")).value, std::optional<QString>("t-1"));
        QTRY_COMPARE(world->entries.value("sessionToken"), QString("t-1"));
        QTRY_VERIFY(!fixture.prefs()->contains("sessionToken"));
        QVERIFY(store.keyringAvailable());
    }

    // Two runs: the first registers and keeps its credentials in the keyring; before the
    // second, that keyring lost them (reset, another desktop, a copied home) or is gone.
    // The second run registers anew, says so once without the key, and its authorised
    // requests work; with the credentials still there, it does not register.
    void installedWithoutCredentialsRegistersAnew_data() {
        QTest::addColumn<QString>("secondRun"); // "kept", "emptied", "refusing"
        QTest::newRow("keyring kept them") << "kept";
        QTest::newRow("keyring emptied") << "emptied";
        QTest::newRow("no keyring on this desktop") << "refusing";
    }
    void installedWithoutCredentialsRegistersAnew() {
        QFETCH(QString, secondRun);
        TestHttpServer server;
        Catalogue catalogue;
        server.setHandler([&](const RecordedRequest &r) { return catalogue.answer(r); });
        ClientFixture fixture;
        const QString path = fixture.prefsPath();
        auto world = std::make_shared<KeyringWorld>();

        startRun(path, world, server);
        {
            auto boot = newBoot();
            QVERIFY(runTask(boot->run(), 10000).finished);
            QCOMPARE(fixture.prefs()->getBool("isInstall"), true);
        }
        QCOMPARE(requestsTo(server, "/api/users").size(), 1);
        const QString firstKey = requestsTo(server, "/api/users").first().field("key");
        QCOMPARE(world->entries.value("deviceId"), firstKey);
        QVERIFY(!fixture.prefs()->contains("deviceId")); // in the keyring, not the file
        QVERIFY(runTask(fixture.prefs()->setBool("ombrel_onboarding_done", true)).ok());

        if (secondRun == "emptied")
            world->entries.clear();
        if (secondRun == "refusing")
            world->refusing = true;
        server.requests.clear();
        startRun(path, world, server);
        LogLines log;
        auto boot = newBoot();
        QVERIFY(runTask(boot->run(), 10000).finished);
        QCOMPARE(boot->nextRoute(), QString("/HomeScreen"));
        QTRY_COMPARE(Static::news.size(), 1);

        const QList<RecordedRequest> registrations = requestsTo(server, "/api/users");
        const QString line = "boot: installed, but no device key can be read; registering anew";
        if (secondRun == "kept") {
            QVERIFY(registrations.isEmpty());
            QVERIFY(!log.lines.contains(line));
            QCOMPARE(requestsTo(server, "/api/news").first().header("Authorization"),
                     QByteArray("Bearer tok-1"));
            return;
        }
        QCOMPARE(registrations.size(), 1);
        const QString newKey = registrations.first().field("key");
        QVERIFY(QUuid::fromString(newKey).version() == QUuid::Random);
        QVERIFY(newKey != firstKey);
        QVERIFY(!registrations.first().field("specification").isEmpty()); // a full registration
        QCOMPARE(log.lines.count(line), 1);
        for (const QString &l : std::as_const(log.lines))
            QVERIFY2(!l.contains(newKey) && !l.contains(firstKey), qPrintable(l));
        QCOMPARE(requestsTo(server, "/api/news").first().header("Authorization"), QByteArray("Bearer tok-2"));
        QCOMPARE(runTask(SQLiteDbProvider::db()->getKey()).value->value_or(QString()), newKey);
        QCOMPARE(fixture.prefs()->getBool("isInstall"), true);
        QVERIFY(!boot->registrationRetryActive());
    }

    // Two runs: the second one's keyring answers only after its 5 s bound (an unlock
    // prompt answered slowly). The window leaves the splash at once, nothing registers
    // anew, and the start-up data arrives once the keyring has answered.
    void slowKeyringNeverCausesRegistration() {
        TestHttpServer server;
        Catalogue catalogue;
        server.setHandler([&](const RecordedRequest &r) { return catalogue.answer(r); });
        ClientFixture fixture;
        const QString path = fixture.prefsPath();
        auto world = std::make_shared<KeyringWorld>();

        startRun(path, world, server, 100ms);
        {
            auto boot = newBoot();
            QVERIFY(runTask(boot->run(), 10000).finished);
        }
        QVERIFY(runTask(fixture.prefs()->setBool("ombrel_onboarding_done", true)).ok());
        const QString key = world->entries.value("deviceId");
        QVERIFY(!key.isEmpty());

        world->lockFor(2000); // twenty times the bound
        server.requests.clear();
        startRun(path, world, server, 100ms);
        LogLines log;
        auto boot = newBoot();
        std::optional<bool> lockedWhenRouted;
        connect(boot.get(), &BootController::nextRouteChanged, this,
                [&] { lockedWhenRouted = world->unlocked.remainingTime() > 0; });
        QVERIFY(runTask(boot->run(), 20000).finished);

        QCOMPARE(lockedWhenRouted, std::optional<bool>(true));
        QCOMPARE(boot->nextRoute(), QString("/HomeScreen"));
        QTRY_COMPARE_WITH_TIMEOUT(Static::news.size(), 1, 15000);
        QVERIFY(requestsTo(server, "/api/users").isEmpty());
        QCOMPARE(requestsTo(server, "/api/news").first().header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(world->entries.value("deviceId"), key);
        QVERIFY(log.lines.contains("boot: the keyring has not answered yet; waiting for it"));
        QVERIFY(!log.lines.contains("boot: installed, but no device key can be read; registering anew"));
    }

    // A store that cannot keep anything stops the boot before it asks the network: no
    // registration, no onboarding of a first run, only the reason and the file.
    void unusableStoreStopsTheBoot_data() {
        QTest::addColumn<QString>("kind"); // what stands at or above the file's place
        QTest::addColumn<QString>("problem");
        QTest::newRow("folder in its place") << "folder"
                                             << "folder";
        QTest::newRow("folder cannot be made") << "blocked"
                                               << "unwritable";
    }
    void unusableStoreStopsTheBoot() {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        TestHttpServer server;
        Catalogue catalogue;
        server.setHandler([&](const RecordedRequest &r) { return catalogue.answer(r); });
        ClientFixture fixture;
        QTemporaryDir dir;
        QString path = dir.filePath("ombrel/preferences.json");
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else {
            QFile blocker(dir.filePath("ombrel"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        auto world = std::make_shared<KeyringWorld>();
        for (int run = 0; run < 2; ++run) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^preferences: .*" + QRegularExpression::escape(path)));
            startRun(path, world, server);
            QCOMPARE(StorageManager::prefs->problem() != PrefStore::Problem::None, true);
            auto boot = newBoot();
            QSignalSpy routed(boot.get(), &BootController::nextRouteChanged);
            QVERIFY(runTask(boot->run(), 10000).finished);
            QCOMPARE(boot->storeProblem(), problem);
            QCOMPARE(boot->storePath(), path);
            QVERIFY(!boot->failed());
            QVERIFY(boot->nextRoute().isEmpty());
            QTest::qWait(50);
            QCOMPARE(routed.size(), 0);
            QVERIFY(!boot->registrationRetryActive());
            QCOMPARE(server.requests.size(), 0);
            QVERIFY(world->entries.isEmpty());
            StorageManager::shutdown();
        }
        QCOMPARE(QFileInfo(path).isDir(), kind == "folder");
    }

    // A damaged file moved aside is told once, with where it went; the boot goes on with
    // fresh settings. Entries of a shape this version does not read are neither dropped
    // nor lost to the saves of the boot.
    void damagedStoreToldOnceAndOddEntriesKept() {
        TestHttpServer server;
        Catalogue catalogue;
        server.setHandler([&](const RecordedRequest &r) { return catalogue.answer(r); });
        ClientFixture fixture;
        const QString path = fixture.prefsPath();
        StorageManager::shutdown();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"isInstall\":{\"t\":\"b\",\"v\":tr");
        }
        auto world = std::make_shared<KeyringWorld>();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^preferences: .* was kept as "));
        startRun(path, world, server);
        const QString aside = StorageManager::prefs->quarantinedPath();
        QVERIFY(!aside.isEmpty());
        auto boot = newBoot();
        QSignalSpy told(boot.get(), &BootController::keptAsidePathChanged);
        QVERIFY(runTask(boot->run(), 10000).finished);
        QCOMPARE(boot->keptAsidePath(), aside);
        QVERIFY(boot->storeProblem().isEmpty());
        QCOMPARE(boot->nextRoute(), QString("/Onboarding"));
        boot->acknowledgeKeptAside();
        QVERIFY(boot->keptAsidePath().isEmpty());
        QVERIFY(runTask(boot->runAgain(), 10000).finished);
        QVERIFY(boot->keptAsidePath().isEmpty()); // not told again
        QCOMPARE(told.size(), 2);

        // Next run: the fresh file plus an entry from a later version.
        boot.reset();
        QVERIFY(StorageManager::prefs->flush());
        StorageManager::shutdown();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        root.insert("futureSetting", QJsonObject{{"t", "x"}, {"v", 7}});
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(root).toJson());
        file.close();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^preferences: 1 entries .* kept as they are$"));
        startRun(path, world, server);
        boot = newBoot();
        QVERIFY(runTask(boot->run(), 10000).finished);
        QVERIFY(boot->keptAsidePath().isEmpty());
        QVERIFY(runTask(StorageManager::prefs->setString("domain", "changed")).ok());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject after = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(after.value("futureSetting"), QJsonValue(QJsonObject{{"t", "x"}, {"v", 7}}));
        QCOMPARE(after.value("isInstall"), QJsonValue(QJsonObject{{"t", "b"}, {"v", true}}));
    }

    void cleanup() { SecretStore::setInstance(nullptr); }
};

QTEST_GUILESS_MAIN(TestCredentials)
#include "tst_credentials.moc"

// Finding a session token (memory, store, re-registration), registration, the token
// drop on refusal, and where credentials are kept (keyring with a file fallback).
#include "catalogue/errors.h"
#include "client/http_connection.h"
#include "client/secret_store.h"
#include "client/sqlite_db_provider.h"
#include "client_fixture.h"
#include "platform/pref_store.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QCoroSignal>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <coroutine>
#include <utility>
#include <vector>

namespace {

// A keyring whose behaviour each test sets.
class FakeKeyring : public KeyringBackend {
public:
    // Failing answers at once with an error; Silent suspends the call before it touches the
    // entries, until answerHeld() resumes it.
    enum class Mode { Working, Failing, Silent };
    Mode mode = Mode::Working;
    QHash<QString, QString> entries;

    // The mode is looked at again after the wait, so a held call acts by the mode in force when it
    // is resumed, not the one in which it was made.
    QCoro::Task<ReadResult> read(QString key) override {
        co_await waitIfSilent();
        // A default ReadResult stands for a keyring failure. It must stay distinct from NotFound,
        // which is a proper answer saying that the entry is absent.
        if (mode == Mode::Failing)
            co_return ReadResult{};
        if (!entries.contains(key))
            co_return ReadResult{Status::NotFound, {}};
        co_return ReadResult{Status::Ok, entries.value(key)};
    }
    QCoro::Task<bool> write(QString key, QString value) override {
        co_await waitIfSilent();
        if (mode == Mode::Failing)
            co_return false;
        entries.insert(key, value);
        co_return true;
    }

    // Lets the calls held so far go on, as a keyring that answers at last. A test with a
    // silent keyring calls it before it ends, so that no call stays suspended after it (the
    // calls share this keyring: it lives as long as they do).
    void answerHeld() {
        // The list is emptied before anything is resumed: a resumed call may lead to another one
        // that suspends and appends to m_held, which would invalidate a loop running over the
        // member itself.
        for (const std::coroutine_handle<> h : std::exchange(m_held, {}))
            h.resume();
    }

private:
    // Awaiter that always suspends and leaves its handle with the keyring. Nothing but
    // answerHeld() resumes it; no timer does.
    struct Held {
        FakeKeyring *keyring;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { keyring->m_held.push_back(h); }
        void await_resume() const noexcept {}
    };
    QCoro::Task<> waitIfSilent() {
        if (mode == Mode::Silent) // like a keyring call stuck without D-Bus
            co_await Held{this};
    }
    std::vector<std::coroutine_handle<>> m_held;
};

// Three authorised calls started together, as the start-up does (ads, news, version); the
// outcome of each: "ok" or the error code.
QCoro::Task<QStringList> threeCallsAtOnce(httpConnection *con) {
    // A QCoro task starts running when it is created, so all three calls are under way before the
    // first one is awaited below. Awaiting each call inside this loop would run them one after
    // another and test no concurrency.
    std::vector<QCoro::Task<QJsonValue>> calls;
    for (const QString &path : {QStringLiteral("ads"), QStringLiteral("news"), QStringLiteral("version")})
        calls.push_back(con->_post(path, {}));
    QStringList outcomes;
    // Outcomes come in the order of the paths, whichever call finishes first. An exception other
    // than ApiException is not caught here and makes the whole task fail.
    for (QCoro::Task<QJsonValue> &call : calls) {
        try {
            co_await std::move(call);
            outcomes << QStringLiteral("ok");
        } catch (const ApiException &e) {
            outcomes << e.code;
        }
    }
    co_return outcomes;
}

// Puts `data` into the success envelope as raw JSON, so a row can send a string or a number where
// an object is expected. Empty `data` gives invalid JSON and suits only rows in which no
// registration is sent.
CannedReply registrationReply(const QByteArray &data) {
    return CannedReply::json(R"({"success":true,"data":)" + data + "}");
}

} // namespace

// The tests run the shared client and provider objects to completion with runTask, against a local
// HTTP server and the preferences of a ClientFixture. Where a server is used it is made first,
// since the fixture takes its address. The later tests leave the client out and exercise
// KeyringSecretStore over a FakeKeyring.
class TestClientSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row sets the three places looked at in turn: the token in memory, the stored token, and
    // the device key for a new registration. The stored value and the device key differ from the
    // token expected of a later or earlier source, so the result shows which source answered.
    void sessionToken_data() {
        QTest::addColumn<QString>("memory");    // "-" none
        QTest::addColumn<QString>("stored");    // "-" absent
        QTest::addColumn<QString>("key");       // "-" absent
        QTest::addColumn<QByteArray>("answer"); // `data` of the registration answer
        QTest::addColumn<QString>("result");    // token, or "!" + ApiException code, or "!format"
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("storedAfter");

        QTest::newRow("in memory") << "m-1"
                                   << "s-1"
                                   << "k-1" << QByteArray() << "m-1" << false << "s-1";
        QTest::newRow("from the store") << "-"
                                        << "s-1"
                                        << "k-1" << QByteArray() << "s-1" << false << "s-1";
        // An empty stored token counts as none. It is what the client leaves behind after a
        // refusal, so this row is the normal way into a re-registration.
        QTest::newRow("stored empty: re-register")
            << "-"
            << ""
            << "k-1" << QByteArray(R"({"token":"t-2"})") << "t-2" << true << "t-2";
        QTest::newRow("nothing stored: re-register")
            << "-"
            << "-"
            << "k-1" << QByteArray(R"({"token":"t-2"})") << "t-2" << true << "t-2";
        QTest::newRow("no key") << "-"
                                << "-"
                                << "-" << QByteArray() << "!no_device_key" << false << "-";
        QTest::newRow("empty key") << "-"
                                   << ""
                                   << "" << QByteArray() << "!no_device_key" << false << "";
        // A missing, null or empty token in the answer is a failed registration, and the stored
        // value stays as it was.
        QTest::newRow("empty token back")
            << "-"
            << ""
            << "k-1" << QByteArray(R"({"token":""})") << "!registration_failed" << true << "";
        QTest::newRow("no token back")
            << "-"
            << ""
            << "k-1" << QByteArray(R"({"other":1})") << "!registration_failed" << true << "";
        QTest::newRow("null token back")
            << "-"
            << ""
            << "k-1" << QByteArray(R"({"token":null})") << "!registration_failed" << true << "";
        // A token of the wrong type is a FormatError, unlike an absent one, which is an
        // ApiException with a code.
        QTest::newRow("token not a text") << "-"
                                          << ""
                                          << "k-1" << QByteArray(R"({"token":5})") << "!format" << true << "";
        QTest::newRow("data not an object") << "-"
                                            << ""
                                            << "k-1" << QByteArray(R"("t-2")") << "!format" << true << "";
    }
    void sessionToken() {
        QFETCH(QString, memory);
        QFETCH(QString, stored);
        QFETCH(QString, key);
        QFETCH(QByteArray, answer);
        QFETCH(QString, result);
        QFETCH(bool, registered);
        QFETCH(QString, storedAfter);

        TestHttpServer server;
        server.setHandler([&](const RecordedRequest &) { return registrationReply(answer); });
        ClientFixture fixture(server.baseUrl());
        // "-" skips the write, so the entry is really absent; "" writes an empty entry, which is a
        // different case.
        if (stored != "-")
            fixture.storeSessionToken(stored);
        if (key != "-")
            fixture.storeDeviceKey(key);
        httpConnection *con = httpConnection::con();
        if (memory != "-") {
            // Put a token in memory the way the client does: read once from the store.
            fixture.storeSessionToken(memory);
            QVERIFY(runTask(con->_sessionToken()).ok());
            // Puts the row's own stored value back, so that memory holds "m-1" while the store
            // holds "s-1". A row with a token in memory needs a real stored value: "-" would be
            // written here as text.
            fixture.storeSessionToken(stored);
        }

        const auto out = runTask(con->_sessionToken());
        QVERIFY(out.finished);
        if (result.startsWith('!')) {
            if (result == "!format") {
                QVERIFY2(out.failedWith<FormatError>(), qPrintable(out.errorText()));
            } else {
                QVERIFY2(out.apiError(), qPrintable(out.errorText()));
                QCOMPARE(out.apiError()->code, result.mid(1));
            }
            // A failed attempt must leave no token in memory, or the next call would send it
            // instead of registering.
            QCOMPARE(con->token(), std::nullopt);
        } else {
            QVERIFY2(out.ok(), qPrintable(out.errorText()));
            QCOMPARE(*out.value, result);
            QCOMPARE(con->token().value_or("<none>"), result);
        }

        QCOMPARE(server.requests.size(), registered ? 1 : 0);
        if (registered) {
            const RecordedRequest r = server.requests.first();
            QCOMPARE(r.path, QByteArray("/api/users"));
            QCOMPARE(r.header("Authorization"), QByteArray());
            // Just the first two fields are compared, as the common ones after them include the
            // random rnd. A re-registration sends an empty specification.
            QCOMPARE(r.form().mid(0, 2),
                     (QList<QPair<QString, QString>>{{"key", key}, {"specification", ""}}));
        }
        QCOMPARE(fixture.prefs()->getString("sessionToken"),
                 storedAfter == "-" ? std::nullopt : std::optional<QString>(storedAfter));
    }

    // The refused call itself fails and is not repeated; the recovery is left to the next call.
    // The trace is news with "stale" (401), then a registration, then news with "fresh": three
    // requests in all.
    void refusedTokenIsDroppedAndTheNextCallRegistersAgain() {
        TestHttpServer server;
        int newsCalls = 0;
        server.setHandler([&](const RecordedRequest &r) {
            if (r.path == "/api/users")
                return registrationReply(R"({"token":"fresh"})");
            if (++newsCalls == 1)
                return CannedReply::json(
                    R"({"success":false,"error":{"code":"unauthorized","message":"Expired"}})", 401);
            return CannedReply::json(R"({"success":true,"data":[]})");
        });
        ClientFixture fixture(server.baseUrl());
        fixture.storeDeviceKey("device-1");
        fixture.storeSessionToken("stale");
        httpConnection *con = httpConnection::con();

        const auto first = runTask(con->_post("news", {}));
        QVERIFY(first.apiError());
        QCOMPARE(first.apiError()->code, QString("unauthorized"));
        QCOMPARE(con->token(), std::nullopt);
        // Dropping a token overwrites the entry with "" and does not remove it.
        QCOMPARE(fixture.prefs()->getString("sessionToken"), std::optional<QString>(""));

        const auto second = runTask(con->_post("news", {}));
        QVERIFY2(second.ok(), qPrintable(second.errorText()));
        QCOMPARE(server.requests.size(), 3);
        QCOMPARE(server.requests[0].header("Authorization"), QByteArray("Bearer stale"));
        QCOMPARE(server.requests[1].path, QByteArray("/api/users"));
        QCOMPARE(server.requests[1].field("key"), QString("device-1"));
        QCOMPARE(server.requests[2].header("Authorization"), QByteArray("Bearer fresh"));
        QCOMPARE(fixture.prefs()->getString("sessionToken"), std::optional<QString>("fresh"));
        // The drop concerns the token alone. Losing the device key with it would leave nothing to
        // register with.
        QCOMPARE(fixture.prefs()->getString("deviceId"), std::optional<QString>("device-1"));
    }

    // A service that keeps one token per device refuses all but the newest: callers that
    // need a token while a registration runs share it.
    void concurrentCallersShareOneRegistration_data() {
        QTest::addColumn<bool>("registrationWorks");
        QTest::newRow("registered") << true;
        QTest::newRow("refused") << false;
    }
    void concurrentCallersShareOneRegistration() {
        QFETCH(bool, registrationWorks);
        TestHttpServer server;
        int registrations = 0;
        server.setHandler([&](const RecordedRequest &r) {
            if (r.path == "/api/users") {
                ++registrations;
                // The token carries the number of its registration, so the Authorization header of
                // a later request tells which registration it came from.
                return registrationWorks
                           ? registrationReply("{\"token\":\"fresh" + QByteArray::number(registrations) +
                                               "\"}")
                           : CannedReply::json(
                                 R"({"success":false,"error":{"code":"banned","message":"No"}})", 403);
            }
            return CannedReply::json(R"({"success":true,"data":[]})");
        });
        ClientFixture fixture(server.baseUrl());
        fixture.storeDeviceKey("device-1");
        httpConnection *con = httpConnection::con();

        // The second round shows that a finished registration, successful or refused, is not
        // handed out again: a new need for a token starts a new one.
        for (int round = 1; round <= 2; ++round) {
            // Both places have to be emptied. A token left in memory or in the store would be
            // used, and the round would register nothing.
            con->clearToken();
            fixture.storeSessionToken("");
            const auto outcome = runTask(threeCallsAtOnce(con));
            QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
            const QString expected = registrationWorks ? QStringLiteral("ok") : QStringLiteral("banned");
            QCOMPARE(*outcome.value, QStringList({expected, expected, expected}));
            // The total grows by one a round, not by three. In the refused case too, a single
            // request gives all three callers their "banned".
            QCOMPARE(registrations, round);
            if (registrationWorks) {
                const QByteArray bearer = "Bearer fresh" + QByteArray::number(round);
                int authorised = 0;
                for (const RecordedRequest &r : server.requests)
                    authorised += r.path != "/api/users" && r.header("Authorization") == bearer;
                // The server's list keeps the requests of both rounds; matching on this round's
                // bearer picks out its own three.
                QCOMPARE(authorised, 3);
            }
        }
    }

    void sendUserInfo_registersUnsignedByTokenAndStores() {
        TestHttpServer server;
        server.setHandler([](const RecordedRequest &) { return registrationReply(R"({"token":"t-9"})"); });
        ClientFixture fixture(server.baseUrl());
        const auto out = runTask(httpConnection::con()->sendUserInfo("k-9", "name: Debian \n"));
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(*out.value, QString("t-9"));
        const RecordedRequest r = server.requests.value(0);
        // The specification goes out untrimmed: the trailing space becomes "+" and the line feed
        // %0A. The comparison stops at "rnd=" because what follows is random.
        QVERIFY(r.body.startsWith("key=k-9&specification=name%3A+Debian+%0A&var=1&platform=linux&rnd="));
        QVERIFY(!r.header("X-Signature").isEmpty());
        // Registration is signed like other requests but carries no bearer token, as it is the
        // call that obtains one.
        QCOMPARE(r.header("Authorization"), QByteArray());
        QCOMPARE(fixture.prefs()->getString("sessionToken"), std::optional<QString>("t-9"));
    }

    void authorisedRequestWithoutAnyCredentialSendsNothing() {
        TestHttpServer server;
        ClientFixture fixture(server.baseUrl());
        const auto out = runTask(httpConnection::con()->_post("news", {}));
        QVERIFY(out.apiError());
        QCOMPARE(out.apiError()->code, QString("no_device_key"));
        QCOMPARE(out.apiError()->message, QString("No local device key available yet"));
        // The missing key is noticed before anything is sent, so neither a registration nor the
        // news request reaches the server.
        QVERIFY(server.requests.isEmpty());
    }

    void getKey_requiresTheStore() {
        ClientFixture fixture;
        // With the store shut down, getKey throws, while getSessionToken below reports "no token"
        // and succeeds. Callers have to be ready for both.
        StorageManager::shutdown();
        const auto out = runTask(SQLiteDbProvider::db()->getKey());
        QVERIFY(out.failedWith<std::logic_error>());
        const auto token = runTask(SQLiteDbProvider::db()->getSessionToken());
        QVERIFY(token.ok());
        QCOMPARE(*token.value, std::nullopt);
    }

    // --- where credentials live ---

    void keyring_holdsCredentialsAndKeepsThemOutOfTheFile() {
        ClientFixture fixture;
        auto keyring = std::make_unique<FakeKeyring>();
        // The store takes ownership of the keyring; this plain pointer is for looking inside and
        // is valid only as long as the store lives.
        FakeKeyring *fake = keyring.get();
        KeyringSecretStore store(std::move(keyring));

        QVERIFY(runTask(store.write("sessionToken", "")).ok());
        QVERIFY(runTask(store.write("deviceId", "d-1")).ok());
        QCOMPARE(fake->entries.value("deviceId"), QString("d-1"));
        QCOMPARE(*runTask(store.read("sessionToken")).value, std::optional<QString>("")); // "" is a value
        QCOMPARE(*runTask(store.read("deviceId")).value, std::optional<QString>("d-1"));
        QCOMPARE(*runTask(store.read("other")).value, std::optional<QString>());
        QVERIFY(!fixture.prefs()->contains("deviceId"));
        QVERIFY(!fixture.prefs()->contains("sessionToken"));
        QVERIFY(store.keyringAvailable());
    }

    void keyring_unavailable_fallsBackToTheFile_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("leftAlone"); // the keyring is not asked again this run
        QTest::newRow("keyring reports failure") << int(FakeKeyring::Mode::Failing) << true;
        // Only slow, perhaps waiting for an unlock prompt: asked again later.
        QTest::newRow("keyring never answers") << int(FakeKeyring::Mode::Silent) << false;
    }
    void keyring_unavailable_fallsBackToTheFile() {
        QFETCH(int, mode);
        QFETCH(bool, leftAlone);
        ClientFixture fixture;
        auto keyring = std::make_unique<FakeKeyring>();
        keyring->mode = FakeKeyring::Mode(mode);
        FakeKeyring *fake = keyring.get();
        // The second argument bounds the wait for a keyring answer. At 50 ms the silent case falls
        // back to the file quickly.
        KeyringSecretStore store(std::move(keyring), std::chrono::milliseconds(50));
        // Declared after the store so that it runs before the store is destroyed: the held calls
        // still use the keyring the store owns. It also covers an early return from a failed
        // check.
        const auto answerAtEnd = qScopeGuard([fake] { fake->answerHeld(); });

        const auto wrote = runTask(store.write("sessionToken", "t-1"));
        QVERIFY(wrote.ok());
        QCOMPARE(store.keyringAvailable(), !leftAlone);
        QCOMPARE(fixture.prefs()->getString("sessionToken"), std::optional<QString>("t-1"));
        QCOMPARE(*runTask(store.read("sessionToken")).value, std::optional<QString>("t-1"));

        // The keyring recovers, but only one that was merely slow gets the next write. One that
        // reported failure is left alone, so "d-1" goes to the file. Changing the mode resumes no
        // held call.
        fake->mode = FakeKeyring::Mode::Working;
        QVERIFY(runTask(store.write("deviceId", "d-1")).ok());
        if (leftAlone) {
            QVERIFY(fake->entries.isEmpty());
            QCOMPARE(fixture.prefs()->getString("deviceId"), std::optional<QString>("d-1"));
        } else {
            QCOMPARE(fake->entries.value("deviceId"), QString("d-1"));
            QVERIFY(!fixture.prefs()->contains("deviceId"));
        }

        // The file is the owner's alone.
        QVERIFY(fixture.prefs()->flush());
        // Masks out the owner's bits: the check is that group and others can neither read nor
        // write.
        QCOMPARE(QFile::permissions(fixture.prefsPath()) &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    // A value in the file wins over the keyring's: "d-old-run" replaces "d-older". The first read
    // moves it over and removes it from the file, so the second read can get it only from the
    // keyring.
    void keyring_takesOverValuesLeftInTheFile() {
        ClientFixture fixture;
        fixture.storeDeviceKey("d-old-run");
        auto keyring = std::make_unique<FakeKeyring>();
        keyring->entries.insert("deviceId", "d-older");
        FakeKeyring *fake = keyring.get();
        KeyringSecretStore store(std::move(keyring));

        QCOMPARE(*runTask(store.read("deviceId")).value, std::optional<QString>("d-old-run"));
        QCOMPARE(fake->entries.value("deviceId"), QString("d-old-run"));
        QVERIFY(!fixture.prefs()->contains("deviceId"));
        QCOMPARE(*runTask(store.read("deviceId")).value, std::optional<QString>("d-old-run"));
    }

    // The file entry may go only once the keyring has accepted the value. Removing it earlier
    // would lose the token here, where the keyring refuses.
    void keyring_failingDuringTakeOverKeepsTheFileValue() {
        ClientFixture fixture;
        fixture.storeSessionToken("t-file");
        auto keyring = std::make_unique<FakeKeyring>();
        keyring->mode = FakeKeyring::Mode::Failing;
        KeyringSecretStore store(std::move(keyring));

        QCOMPARE(*runTask(store.read("sessionToken")).value, std::optional<QString>("t-file"));
        QCOMPARE(fixture.prefs()->getString("sessionToken"), std::optional<QString>("t-file"));
    }

    void providerGoesThroughTheSecretStore() {
        ClientFixture fixture;
        auto memory = std::make_unique<MemorySecretStore>();
        MemorySecretStore *store = memory.get();
        // Replaces the secret store used by the whole process, so the provider calls below reach
        // this in-memory one. The values then show the entry names the provider uses, "deviceId"
        // and "sessionToken".
        SecretStore::setInstance(std::move(memory));
        QVERIFY(runTask(SQLiteDbProvider::db()->setKey("d-5")).ok());
        QVERIFY(runTask(SQLiteDbProvider::db()->setSessionToken("t-5")).ok());
        QCOMPARE(store->values.value("deviceId"), QString("d-5"));
        QCOMPARE(store->values.value("sessionToken"), QString("t-5"));
        QCOMPARE(*runTask(SQLiteDbProvider::db()->getKey()).value, std::optional<QString>("d-5"));
        QVERIFY(!fixture.prefs()->contains("deviceId"));
    }
};

QTEST_GUILESS_MAIN(TestClientSession)
#include "tst_client_session.moc"

// The boot against real loopback servers: candidate discovery, the race, the fallback
// lists, registration (with its background retry) and the update check.
#include "boot_dual_server.h"
#include "client/http_connection.h"
#include "client/sqlite_db_provider.h"
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/boot_controller.h"
#include "log_lines.h"
#include "platform/pref_store.h"
#include "sealing.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QCoroTimer>
#include <QScopeGuard>
#include <QtTest>

#include <coroutine>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Loopback addresses nothing listens on.
QString refused(const char *scheme = "https") {
    // The closing slash matters, because callers append a file name such as "domains.json"
    // directly.
    return QStringLiteral("%1://127.0.0.1:%2/").arg(QLatin1String(scheme)).arg(TestHttpServer::refusedPort());
}

// The service's answers, switchable while a test runs. Paths may carry a prefix before
// "api/" (several fake domains on one server).
struct Catalogue {
    // A prefix is stored with both slashes, as "/d1/", because answer() cuts it from the path in
    // that form.
    QSet<QByteArray> pingFails; // prefixes whose ping answers success false
    bool registrationOk = true;
    QByteArray version = R"({"forceUpdate":false,"hasUpdate":false,"text":"","persiantext":""})";

    // Splits the path at "api/". For "/d1/api/ping" the match is at 4, so the prefix is "/d1/" and
    // the rest, from 8 on, is "ping"; for "/api/ping" the prefix is just "/".
    CannedReply answer(const RecordedRequest &r) const {
        const qsizetype api = r.path.indexOf("api/");
        const QByteArray prefix = r.path.left(api);
        const QByteArray path = r.path.mid(api + 4);
        // The data is spliced in as raw text, so callers must pass complete JSON, be it an object
        // or an array.
        auto ok = [](const QByteArray &data) {
            return CannedReply::json(R"({"success":true,"data":)" + data + "}");
        };
        if (path == "ping")
            return CannedReply::json(pingFails.contains(prefix) ? R"({"success":false})"
                                                                : R"({"success":true})");
        if (path == "users")
            return registrationOk
                       ? ok(R"({"token":"tok-new"})")
                       : CannedReply::json(
                             R"({"success":false,"error":{"code":"server_error","message":"x"}})", 500);
        if (path == "version")
            return ok(version);
        if (path == "ads")
            return ok(R"([{"id":4,"type":"home","image":"i","inline":false,"des":"d","link":"l"}])");
        if (path == "news")
            return ok(R"([{"id":9,"title":"t","content":"c","inline":false,"link":""}])");
        if (path == "proxies/rewarded")
            return ok("[]");
        // Calls without an answer of their own, such as the "open" log entry, still succeed, so
        // they cannot disturb a test about something else.
        return CannedReply::json(R"({"success":true})");
    }
    // The handler holds a pointer to this object and no copy. A test can therefore flip
    // registrationOk while the server runs and see it in the next answer, but the object must stay
    // alive and in place as long as requests are handled.
    TestHttpServer::Handler handler() const {
        return [this](const RecordedRequest &r) { return answer(r); };
    }
};

// Keeps arrival order and repeats, which the callers need for counting requests.
QStringList pathsOf(const QList<RecordedRequest> &requests) {
    QStringList out;
    for (const RecordedRequest &r : requests)
        out << QString::fromLatin1(r.path);
    return out;
}

// Collects the boot's diagnostic lines; everything else goes on to the test's handler.
class BootLog : public LogLines {
public:
    BootLog()
        : LogLines([](const QMessageLogContext &, const QString &message) {
              return message.startsWith(QLatin1String("boot: "));
          }) {}
};

// The checks that have not answered: the race must not wait for them, and the test answers
// them (as failures) once the race is over, so that none stays suspended after it.
std::vector<std::coroutine_handle<>> g_unanswered;
// An awaitable that always suspends and leaves its handle in g_unanswered. Nothing else resumes
// that coroutine, so each handle put there has to be resumed by answerUnanswered().
struct Unanswered {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { g_unanswered.push_back(h); }
    void await_resume() const noexcept {}
};
// The list is emptied before the first resume. A coroutine that suspended here again would then
// add to a fresh vector and not to the one being walked, and no handle is resumed twice.
void answerUnanswered() {
    for (const std::coroutine_handle<> h : std::exchange(g_unanswered, {}))
        h.resume();
}

// Turns a row's text into a running check: "true@10" splits into "true" and "10", sleeps 10 ms and
// returns true. The text is taken by value because the coroutine still reads it after its first
// suspension, when a caller's string might be gone.
QCoro::Task<bool> outcome(QString how) {
    if (how == QLatin1String("never")) {
        co_await Unanswered{};
        co_return false;
    }
    const QStringList parts = how.split(u'@');
    co_await QCoro::sleepFor(std::chrono::milliseconds(parts.value(1).toInt()));
    // The exception is raised inside the coroutine, so it is kept in the task and comes out only
    // where the task is awaited. The race has to treat that as one more failed check and not let
    // it through.
    if (parts[0] == QLatin1String("throw"))
        throw std::runtime_error("check failed");
    co_return parts[0] == QLatin1String("true");
}

// Waits until the value is stored, so that a boot started afterwards reads it. The tests create
// their ClientFixture first, since this goes through the shared StorageManager::prefs.
void setPref(const QString &key, bool value) {
    runTask(StorageManager::prefs->setBool(key, value));
}

} // namespace

class TestBootController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Outcomes as "result@ms" (result true, false or throw) or "never".
    void raceForSuccess_data() {
        QTest::addColumn<QStringList>("checks");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("expected");
        const int long_ = 3600 * 1000; // never reached: the safety net below is far shorter
        QTest::newRow("no checks") << QStringList{} << long_ << false;
        // Two checks fail before the success at 10 ms and one never ends, so neither an early
        // failure nor a hung check may decide the race.
        QTest::newRow("one success among failures and a hung check")
            << QStringList{"false@0", "throw@0", "true@10", "never"} << long_ << true;
        QTest::newRow("success already there") << QStringList{"true@0", "never"} << long_ << true;
        // The last failure comes at 20 ms while the limit is an hour, so the race finishes in time
        // only if it ends once no check is left.
        QTest::newRow("all fail: ends at the last failure")
            << QStringList{"false@0", "throw@5", "false@20"} << long_ << false;
        // One check fails and the other stays open, so only the 30 ms limit can end this race, and
        // it ends as a failure.
        QTest::newRow("undecided at the bound") << QStringList{"never", "false@0"} << 30 << false;
    }
    void raceForSuccess() {
        QFETCH(QStringList, checks);
        QFETCH(int, limitMs);
        QFETCH(bool, expected);
        // A guard is used because a failing QVERIFY or QCOMPARE returns from the function early;
        // the hung checks are resumed on that path too.
        const auto answerAtEnd = qScopeGuard(answerUnanswered);
        std::vector<QCoro::Task<bool>> running;
        // QCoro tasks start when they are created, so the delays count from here and not from the
        // start of the race.
        for (const QString &c : checks)
            running.push_back(outcome(c));
        const auto out = runTask(
            BootController::_raceForSuccess(std::move(running), std::chrono::milliseconds(limitMs)), 5000);
        // The value is dereferenced on the next line, which is allowed only for a task that
        // finished within the 5000 ms.
        QVERIFY(out.finished);
        QCOMPARE(*out.value, expected);
    }

    // Which candidate the primary race passes through, and what it leaves stored.
    // UP / UP2: reachable servers; DOWN: refused https address; FILE_*: encrypted domain files.
    void discovery_data() {
        // The columns hold symbolic names because the servers' ports are known only once they
        // listen; discovery() replaces the names with real addresses.
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("ip");
        QTest::addColumn<QStringList>("aux");
        QTest::addColumn<QString>("expected"); // base in use afterwards; "" = none found

        QTest::newRow("saved domain while built-ins are down")
            << "UP2" << QStringList{"DOWN", "DOWN"} << QStringList{"FILE_404"} << "UP2";
        // UP_S has the https scheme but the port of a plain http server, so the TLS attempt fails
        // and only the http variant can answer. The base in use afterwards is therefore the http
        // address.
        QTest::newRow("only the http variant answers")
            << "" << QStringList{"DOWN", "UP_S"} << QStringList{} << "UP";
        // The unusable file comes first in the list, so this also shows that one bad file does not
        // end the search.
        QTest::newRow("encrypted file names a reachable server")
            << "" << QStringList{"DOWN"} << QStringList{"FILE_BAD", "FILE_GOOD"} << "UP2";
        QTest::newRow("encrypted file does not decrypt")
            << "" << QStringList{"DOWN"} << QStringList{"FILE_BAD", "FILE_404"} << "";
        QTest::newRow("saved domain down too") << "DOWN" << QStringList{"DOWN"} << QStringList{} << "";
    }
    void discovery() {
        QFETCH(QString, saved);
        QFETCH(QStringList, ip);
        QFETCH(QStringList, aux);
        QFETCH(QString, expected);

        TestHttpServer up, up2, files;
        Catalogue catalogue;
        up.setHandler(catalogue.handler());
        up2.setHandler(catalogue.handler());
        // The domain is sealed when the request arrives, from the address up2 really has in this
        // run.
        files.setHandler([&](const RecordedRequest &r) {
            if (r.path == "/good.txt")
                return CannedReply::text("text/plain",
                                         sealing::sealDomain(up2.baseUrl().toUtf8()).toLatin1());
            if (r.path == "/bad.txt")
                return CannedReply::text("text/plain", "bm90IHNlYWxlZCBhdCBhbGwgLSBqdXN0IHRleHQ=");
            return CannedReply::text("text/plain", "", 404);
        });
        // baseUrl() is wrapped in a new QString before replace(), because replace() edits the
        // string in place.
        const QHash<QString, QString> names{
            {"UP", up.baseUrl()},
            {"UP_S", QString(up.baseUrl()).replace("http://", "https://")},
            {"UP2", up2.baseUrl()},
            {"DOWN", refused()},
            {"FILE_GOOD", files.baseUrl() + "good.txt"},
            {"FILE_BAD", files.baseUrl() + "bad.txt"},
            {"FILE_404", files.baseUrl() + "missing.txt"},
        };
        // A name missing from the table becomes an empty string, so a new row needs its names
        // added there as well.
        auto resolve = [&](QStringList list) {
            for (QString &s : list)
                s = names.value(s);
            return list;
        };

        ClientFixture fixture;
        // Static::baseUrl is global and discovery writes to it. The value is taken before the boot
        // so that a failed discovery can be shown to leave it alone.
        const QString initialBase = Static::baseUrl;
        Static::ip = resolve(ip);
        Static::aux = resolve(aux);
        if (!saved.isEmpty())
            runTask(fixture.prefs()->setString("domain", names.value(saved)));
        BootController boot;
        // The fallback list points at a closed local port, so the failing rows go through the
        // fallback stage quickly and without any outside host.
        boot.setFallbackListUrls({refused("http")});

        BootLog log;
        const auto out = runTask(boot._discoverServer(), 10000);
        QVERIFY(out.finished);
        QCOMPARE(*out.value, !expected.isEmpty());
        // A failure must log two lines in this order, entering the fallback stage and then giving
        // up. A success logs none, which shows that the primary race alone found the server.
        if (expected.isEmpty()) {
            QCOMPARE(Static::baseUrl, initialBase);
            QCOMPARE(log.lines,
                     (QStringList{"boot: no built-in domain reachable, trying GitHub fallback list",
                                  "boot: GitHub fallback list unavailable or empty"}));
        } else {
            QCOMPARE(Static::baseUrl, names.value(expected));
            // The winner is also saved under "domain", the same key through which a row's saved
            // domain is handed to the boot.
            QCOMPARE(fixture.prefs()->getString("domain"), names.value(expected));
            QVERIFY(log.lines.isEmpty());
        }
    }

    // The https address answers at once, its http variant only later: the boot goes on
    // with the first, and the later plain pass does not take it over (no downgrade).
    void laterHttpPassDoesNotReplaceHttps() {
        BootDualServer server;
        Catalogue catalogue;
        server.setHandler([&](const RecordedRequest &r, bool) { return catalogue.answer(r); });
        // The first argument selects the plain side, as the tls flag of the arrivals does. Plain
        // requests are accepted but get no answer until release(false), while TLS requests are
        // answered at once.
        server.hold(false, true);

        ClientFixture fixture;
        // The token and the two flags make this an installed application past its onboarding, so
        // the boot goes to the home screen.
        fixture.storeSessionToken("tok-1");
        setPref("isInstall", true);
        setPref("ombrel_onboarding_done", true);
        Static::ip = {server.httpsBase()};
        Static::aux = {};
        BootController boot;
        boot.setFallbackListUrls({});

        QVERIFY(runTask(boot.run(), 10000).finished);
        QCOMPARE(boot.nextRoute(), QString("/HomeScreen"));
        QCOMPARE(Static::baseUrl, server.httpsBase());
        QCOMPARE(fixture.prefs()->getString("domain"), server.httpsBase());
        // The plain ping was there all along, unanswered.
        QTRY_VERIFY(std::any_of(server.arrivals.begin(), server.arrivals.end(),
                                [](const auto &a) { return !a.tls && a.request.path == "/api/ping"; }));

        server.release(false);
        // Nothing is supposed to change here, so there is no condition to wait for. The fixed
        // pause gives the released answer time to arrive and do its harm, if it could.
        QTest::qWait(500);
        QCOMPARE(Static::baseUrl, server.httpsBase());
        QCOMPARE(fixture.prefs()->getString("domain"), server.httpsBase());
    }

    // Every primary candidate refused: no waiting for the 15 s bound (left as it is), then
    // the fallback lists. LIST(x) serves x; D1..D3 are domains on one server.
    void fallbackStage_data() {
        QTest::addColumn<QByteArray>("first"); // body of the first list; or "REFUSED", "404"
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QByteArray>("failing"); // domains whose ping says no, e.g. "d1 d3"
        QTest::addColumn<QString>("countLine");  // "" when the lists give nothing
        QTest::addColumn<QString>("passes");     // domain in use afterwards, "" = failed

        // Together the two lists have five entries but three distinct domains: D1 is repeated
        // within the first, and D2 appears in both. That is why the log line says 3.
        const QByteArray dup1 = R"(["D1","D2","D1"])", dup2 = R"(["D2","D3"])";
        QTest::newRow("both lists refused")
            << QByteArray("REFUSED") << QByteArray("REFUSED") << QByteArray() << ""
            << "";
        // The first body is valid JSON but not an array. The second is a usable array sent with
        // status 404, so there the status alone must rule it out.
        QTest::newRow("lists not usable: object, 404 array")
            << QByteArray(R"({"domains":["D1"]})") << QByteArray("404") << QByteArray() << ""
            << "";
        QTest::newRow("lists not usable: not JSON, empty array")
            << QByteArray("D1\nD2") << QByteArray("[]") << QByteArray() << ""
            << "";
        QTest::newRow("duplicates checked once, none answers")
            << dup1 << dup2 << QByteArray("d1 d2 d3")
            << "boot: got 3 candidate domain(s) from GitHub fallback"
            << "";
        // Only D2 answers its ping with success, so the boot must settle on it although the other
        // two were listed and checked as well.
        QTest::newRow("duplicates checked once, one answers")
            << dup1 << dup2 << QByteArray("d1 d3") << "boot: got 3 candidate domain(s) from GitHub fallback"
            << "d2";
        QTest::newRow("one list refused, the other usable")
            << QByteArray("REFUSED") << QByteArray(R"(["D3"])") << QByteArray()
            << "boot: got 1 candidate domain(s) from GitHub fallback"
            << "d3";
    }
    void fallbackStage() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QByteArray, failing);
        QFETCH(QString, countLine);
        QFETCH(QString, passes);

        TestHttpServer domains, lists;
        Catalogue catalogue;
        // Splitting an empty array still gives one empty part, which would otherwise be stored as
        // "//". "d1 d3" becomes "/d1/" and "/d3/".
        for (const QByteArray &d : failing.split(' '))
            if (!d.isEmpty())
                catalogue.pingFails.insert("/" + d + "/");
        domains.setHandler(catalogue.handler());
        // Each domain is a path on the same server, so a ping to D2 arrives as "/d2/api/ping" and
        // can be told from the others by its prefix.
        auto domainBase = [&](const QString &d) { return domains.baseUrl() + d + "/"; };
        // Puts real addresses in place of D1 to D3. The inserted paths are in lower case, so a
        // later pass of the loop cannot match text inserted by an earlier one. The argument is a
        // copy because replace() changes it in place.
        auto body = [&](QByteArray b) {
            for (const char *d : {"D1", "D2", "D3"})
                b.replace(d, domainBase(QString::fromLatin1(d).toLower()).toUtf8());
            return b;
        };
        // The lists go out as text/plain, so the boot has to recognise the array from the body and
        // not from the content type.
        lists.setHandler([&](const RecordedRequest &r) {
            const QByteArray b = r.path.startsWith("/one/") ? first : second;
            return b == "404" ? CannedReply::json(body(R"(["D1"])"), 404)
                              : CannedReply::text("text/plain; charset=utf-8", body(b));
        });
        // A list marked REFUSED gets an address on a closed port and never reaches the lists
        // server, so the word itself is never sent as a body.
        auto listUrl = [&](const QByteArray &b, const char *name) {
            return b == "REFUSED" ? refused("http") + "domains.json"
                                  : lists.baseUrl() + QLatin1String(name) + "/domains.json";
        };

        ClientFixture fixture;
        Static::ip = {refused(), refused()};
        Static::aux = {refused("http") + "domain.txt"};
        BootController boot; // default bounds
        boot.setFallbackListUrls({listUrl(first, "one"), listUrl(second, "two")});

        BootLog log;
        // The 10000 ms allowed here are less than the default 15 s bound of the primary race, so a
        // boot that waited out that bound would fail this check.
        QVERIFY(runTask(boot.run(), 10000).finished);

        QStringList expectedLog{"boot: no built-in domain reachable, trying GitHub fallback list"};
        expectedLog << (countLine.isEmpty() ? QString("boot: GitHub fallback list unavailable or empty")
                                            : countLine);
        QCOMPARE(log.lines, expectedLog);
        QCOMPARE(boot.failed(), passes.isEmpty());
        // A failed boot offers no route but already keeps trying to register in the background. A
        // successful one goes to onboarding, as these preferences are fresh.
        if (passes.isEmpty()) {
            QVERIFY(boot.nextRoute().isEmpty());
            QVERIFY(boot.registrationRetryActive());
        } else {
            QCOMPARE(Static::baseUrl, domainBase(passes));
            QCOMPARE(boot.nextRoute(), QString("/Onboarding"));
        }
        // Each distinct listed domain pinged once (late checks included).
        QStringList expectedPings;
        // An unusable list may still contain D1, as the object row does, yet nothing from it may
        // be pinged; hence the test on countLine. The names are visited in order, so the expected
        // list is already sorted.
        if (!countLine.isEmpty())
            for (const char *d : {"d1", "d2", "d3"})
                if (body(first + second).contains(domainBase(d).toUtf8()))
                    expectedPings << "/" + QString(d) + "/api/ping";
        // The checks run side by side and their order of arrival is not fixed, so the paths are
        // sorted. The filter leaves out registration and the other calls that follow a successful
        // boot.
        auto pings = [&] {
            QStringList p = pathsOf(domains.requests).filter("/api/ping");
            p.sort();
            return p;
        };
        // The boot goes on at the first success, so pings to the other domains may arrive after
        // run() has finished. Comparing whole lists also catches a domain that is pinged twice.
        QTRY_COMPARE(pings(), expectedPings);
    }

    void firstRunRegisters() {
        TestHttpServer server;
        Catalogue catalogue;
        server.setHandler(catalogue.handler());
        ClientFixture fixture;
        // The built-in address is https on a plain http port, so this boot also depends on the
        // http variant being tried.
        Static::ip = {QString(server.baseUrl()).replace("http://", "https://")};
        Static::aux = {};
        BootController boot;
        boot.setFallbackListUrls({});

        QVERIFY(runTask(boot.run(), 10000).finished);
        QVERIFY(runTask(boot.run(), 10000).finished); // a second start is no second boot

        QCOMPARE(boot.nextRoute(), QString("/Onboarding"));
        QVERIFY(!boot.failed());
        QCOMPARE(fixture.prefs()->getBool("isInstall"), true);
        QCOMPARE(fixture.prefs()->getInt("lastread"), 0);
        // The lambda is called on the spot, so the filtered list can be const.
        const QList<RecordedRequest> registrations = [&] {
            QList<RecordedRequest> out;
            for (const RecordedRequest &r : server.requests)
                if (r.path == "/api/users")
                    out << r;
            return out;
        }();
        QCOMPARE(registrations.size(), 1);
        // The client makes up the key itself: it must be a random UUID, and the one sent to the
        // service must be the one found in the database below.
        const QString key = registrations.first().field("key");
        QVERIFY(QUuid::fromString(key).version() == QUuid::Random);
        QVERIFY(!registrations.first().field("specification").isEmpty());
        // There are two optionals here: the outer one is the task's result, the inner one the key,
        // which may be absent. An absent key is compared as an empty string and fails.
        QCOMPARE(runTask(SQLiteDbProvider::db()->getKey()).value->value_or(QString()), key);
        QCOMPARE(runTask(SQLiteDbProvider::db()->getSessionToken()).value->value_or(QString()), "tok-new");
        QVERIFY(!boot.registrationRetryActive());
        QVERIFY(!pathsOf(server.requests).contains("/api/version")); // no update check on a first run
    }

    void failedRegistrationRetriesInBackground() {
        TestHttpServer server;
        Catalogue catalogue;
        catalogue.registrationOk = false;
        server.setHandler(catalogue.handler());
        ClientFixture fixture;
        Static::ip = {QString(server.baseUrl()).replace("http://", "https://")};
        Static::aux = {};
        BootController boot;
        BootTimings timings;
        // The short period lets several attempts happen within the few seconds that the QTRY
        // macros wait. The timings are set before run() so that the retry timer starts with them.
        timings.registrationRetryPeriod = 30ms;
        boot.setTimings(timings);
        boot.setFallbackListUrls({});

        // The user proceeds; the installation is not registered yet.
        QVERIFY(runTask(boot.run(), 10000).finished);
        QCOMPARE(boot.nextRoute(), QString("/Onboarding"));
        // A refused registration leaves no trace: neither the flag nor the key is stored, so
        // nothing later can take this installation for a registered one.
        QVERIFY(!fixture.prefs()->getBool("isInstall"));
        QVERIFY(!runTask(SQLiteDbProvider::db()->getKey()).value->has_value());
        QVERIFY(boot.registrationRetryActive());

        // Ticks keep failing until the service accepts; then the timer stops.
        QTRY_VERIFY(pathsOf(server.requests).count("/api/users") >= 2);
        QVERIFY(boot.registrationRetryActive());
        // The running server reads this field at each request, so the next tick is the first one
        // to be accepted.
        catalogue.registrationOk = true;
        QTRY_VERIFY(!boot.registrationRetryActive());
        QCOMPARE(fixture.prefs()->getBool("isInstall"), true);
        // The loop overwrites the value and so ends with the key of the last request, the accepted
        // one. The stored key must be that one and not a key from a refused attempt.
        QString lastKey;
        for (const RecordedRequest &r : server.requests)
            if (r.path == "/api/users")
                lastKey = r.field("key");
        QCOMPARE(runTask(SQLiteDbProvider::db()->getKey()).value->value_or(QString()), lastKey);
    }

    void failedBootThenContinueOfflineOrRetry() {
        TestHttpServer server;
        Catalogue catalogue;
        server.setHandler(catalogue.handler());
        ClientFixture fixture;
        // Onboarding is done but isInstall is not set, so going on offline leads to the home
        // screen while registration is still due.
        setPref("ombrel_onboarding_done", true);
        const QString initialBase = Static::baseUrl;
        Static::ip = {refused()};
        Static::aux = {};
        BootController boot;
        boot.setFallbackListUrls({refused("http")});

        QVERIFY(runTask(boot.run(), 10000).finished);
        QVERIFY(boot.failed());
        QVERIFY(boot.nextRoute().isEmpty());

        boot.continueOffline(); // at once, no event loop needed
        QCOMPARE(boot.nextRoute(), QString("/HomeScreen"));
        // Going on offline picks no server: the base address stays as it was before the boot.
        QCOMPARE(Static::baseUrl, initialBase);
        QVERIFY(boot.registrationRetryActive());

        // The network comes back: a retry boots again and registers.
        Static::ip = {QString(server.baseUrl()).replace("http://", "https://")};
        // The spy is created after the first failure, so it sees only the retry. The single change
        // is failed going from true to false; a retry that failed and then recovered would give
        // more.
        QSignalSpy failedSpy(&boot, &BootController::failedChanged);
        QVERIFY(runTask(boot.runAgain(), 10000).finished);
        QVERIFY(!boot.failed());
        QCOMPARE(failedSpy.size(), 1);
        // The working base is the http address although the candidate was https, since only the
        // plain variant of it answers.
        QCOMPARE(Static::baseUrl, server.baseUrl());
        QCOMPARE(fixture.prefs()->getBool("isInstall"), true);
    }

    // An installed application: start-up data, route, then the update check's verdict.
    void installed_data() {
        // The order column lists the expected change signals in sequence, so a signal that is
        // missing, repeated or early fails the row.
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<bool>("staticHasUpdate");
        QTest::addColumn<QString>("text");

        // The route comes first, so the update check does not hold up the start, and the forced
        // flag is announced before the general one.
        QTest::newRow("update forced")
            << QByteArray(R"({"forceUpdate":true,"hasUpdate":true,"text":"New","persiantext":"Fa"})")
            << QStringList{"route", "force", "has"} << true << "New";
        QTest::newRow("newer version offered")
            << QByteArray(R"({"forceUpdate":false,"hasUpdate":true,"text":"New","persiantext":"Fa"})")
            << QStringList{"route", "has"} << true << "New";
        // Here forceUpdate is a string and the other fields are absent. An answer of the wrong
        // shape must count as no update, and the boot must still give its route.
        QTest::newRow("update check fails")
            << QByteArray(R"({"forceUpdate":"yes"})") << QStringList{"route"} << false << "";
    }
    void installed() {
        QFETCH(QByteArray, version);
        QFETCH(QStringList, order);
        QFETCH(bool, staticHasUpdate);
        QFETCH(QString, text);

        TestHttpServer server;
        Catalogue catalogue;
        catalogue.version = version;
        server.setHandler(catalogue.handler());
        ClientFixture fixture;
        fixture.storeSessionToken("tok-1");
        setPref("isInstall", true);
        setPref("ombrel_onboarding_done", true);
        Static::ip = {QString(server.baseUrl()).replace("http://", "https://")};
        Static::aux = {};
        BootController boot;
        boot.setFallbackListUrls({});

        // All three signals write to one list, which keeps their relative order; separate spies
        // would only count them.
        QStringList seen;
        connect(&boot, &BootController::nextRouteChanged, this, [&] { seen << "route"; });
        connect(&boot, &BootController::forceUpdateChanged, this, [&] { seen << "force"; });
        connect(&boot, &BootController::hasUpdateChanged, this, [&] { seen << "has"; });
        QVERIFY(runTask(boot.run(), 10000).finished);

        QCOMPARE(seen, order);
        QCOMPARE(boot.nextRoute(), QString("/HomeScreen"));
        QCOMPARE(Static::hasUpdate, staticHasUpdate);
        QCOMPARE(Static::updateText.value_or("<none>"), text);
        QCOMPARE(Static::updateTextFa.value_or("<none>"), staticHasUpdate ? QString("Fa") : QString());
        // With isInstall already set, the boot must not create a second registration.
        QVERIFY(!pathsOf(server.requests).contains("/api/users"));

        // Start-up data arrives on its own.
        QTRY_COMPARE(Static::news.size(), 1);
        // run() does not wait for ads, so the check is repeated until they are there. The ad with
        // id 4 is the one Catalogue serves.
        QTRY_COMPARE(Static::ads.size(), 1);
        QCOMPARE(Static::ads.first().id, qint64(4));
        // The entry for the opened app is also sent without run() waiting for it, and its fields
        // are checked together with the path so that another log call cannot satisfy this.
        QTRY_VERIFY(std::any_of(server.requests.begin(), server.requests.end(), [](const RecordedRequest &r) {
            return r.path == "/api/logs" && r.field("log") == "open" && r.field("id") == "app";
        }));
    }

    // What QML does: call start() through the meta-object, without waiting.
    void startFromQml() {
        TestHttpServer server;
        Catalogue catalogue;
        server.setHandler(catalogue.handler());
        ClientFixture fixture;
        Static::ip = {QString(server.baseUrl()).replace("http://", "https://")};
        Static::aux = {};
        BootController boot;
        boot.setFallbackListUrls({});
        // QML finds methods by name at run time, so a renamed or no longer invokable one would
        // still compile. indexOfMethod() gives -1 in that case, and the message names the method.
        for (const char *method : {"start()", "retry()", "continueOffline()"})
            QVERIFY2(boot.metaObject()->indexOfMethod(method) >= 0, method);
        // A true result means only that the call was made. The boot goes on in the event loop,
        // which is why the checks below keep polling.
        QVERIFY(QMetaObject::invokeMethod(&boot, "start"));
        QTRY_COMPARE(boot.nextRoute(), QString("/Onboarding"));
        QTRY_COMPARE(fixture.prefs()->getBool("isInstall"), true);
    }

    // No server is set up, because an installed application has nothing to register. The tick is
    // called directly, without waiting for the timer's period, and must stop the timer and leave
    // registering() false.
    void backgroundTickOnInstalledAppStopsTimer() {
        ClientFixture fixture;
        setPref("isInstall", true);
        BootController boot;
        boot._scheduleRegistrationRetry();
        QVERIFY(boot.registrationRetryActive());
        QVERIFY(runTask(boot._attemptBackgroundRegistration()).finished);
        QVERIFY(!boot.registrationRetryActive());
        QVERIFY(!boot.registering());
    }
};

QTEST_GUILESS_MAIN(TestBootController)
#include "tst_boot_controller.moc"

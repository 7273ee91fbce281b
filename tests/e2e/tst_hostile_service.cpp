// The whole program against a catalogue service that turns on it: oversized, endless and
// trickling bodies, HTML, wrong JSON types, huge pages and texts, 401s, redirects away and to
// file:/javascript:, cut connections and payloads that do not open. Whatever it sends, the
// program does not crash, its memory stays bounded, its window keeps answering, it tells the
// user the service could not be used, and what the user keeps on disk is left as it was.
#include "client/http_connection.h"
#include "client/saved_lists.h"
#include "client/static.h"
#include "controllers/proxy_controller.h"
#include "hostile_server.h"
#include "i18n/app_translations.h"
#include "journey.h"
#include "platform/pref_store.h"
#include "task_runner.h"
#include "ui_setup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;
using Attack = HostileServer::Attack;
using Scope = HostileServer::Scope;

namespace {

// What the user is shown in the end.
enum class Outcome {
    bootFailed, // the splash's failure panel: the service cannot be reached
    listError,  // the home screen, with the proxy list's load error in place of the list
    list,       // the home screen with the proxy list, every text in its card
};

qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The preference file as the user would find it, without what changes by design while the
// program runs: probe samples, the session token, pop-up notices seen.
QJsonObject storedUserState() {
    StorageManager::prefs->flush();
    QFile file(StorageManager::prefs->path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    for (const QString &key : all.keys())
        if (key.startsWith(QLatin1String("quality.")) || key == QLatin1String("sessionToken") ||
            key == QLatin1String("seen_popup_ad_ids"))
            all.remove(key);
    return all;
}

// Every text drawn below `root`.
QStringList textsUnder(QQuickItem *root) {
    QStringList out;
    if (!root)
        return out;
    for (QQuickItem *child : root->childItems()) {
        if (child->isVisible()) {
            if (const QString shown = JourneyApp::shownText(child); !shown.isEmpty())
                out << shown;
            out << textsUnder(child);
        }
    }
    return out;
}

// How long the event loop may pause. The sanitized build unwinds the stack on every
// allocation, which makes parsing a 10,000-item page some forty times slower: its bound is
// wider, and the normal build's holds the window to account. A given-up connection is
// closed by that same loop, so its wait grows with the pause (two such pages may parse
// back to back).
#if defined(__SANITIZE_ADDRESS__)
#define OMBREL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMBREL_TEST_SANITIZED 1
#endif
#endif
#ifdef OMBREL_TEST_SANITIZED
constexpr qint64 kLongestPauseMs = 60000;
constexpr int kConnectionCloseMs = 180000;
#else
constexpr qint64 kLongestPauseMs = 5000;
constexpr int kConnectionCloseMs = 30000;
#endif

// Watches the event loop and the memory while a start runs: a timer due every 20 ms that
// arrives seconds late means the window froze.
struct Watch {
    QElapsedTimer clock;
    QTimer beat;
    qint64 last = 0, longestGap = 0, startKiB = residentKiB(), peakKiB = startKiB;
    int ticks = 0;

    Watch() {
        QObject::connect(&beat, &QTimer::timeout, &beat, [this] {
            const qint64 now = clock.elapsed();
            longestGap = qMax(longestGap, now - last);
            last = now;
            if (++ticks % 5 == 0)
                peakKiB = qMax(peakKiB, residentKiB());
        });
        clock.start();
        beat.start(20);
    }
    qint64 growthMiB() const { return (qMax(peakKiB, residentKiB()) - startKiB) / 1024; }
};

} // namespace

Q_DECLARE_METATYPE(Attack)
Q_DECLARE_METATYPE(Scope)
Q_DECLARE_METATYPE(Outcome)

class TestHostileService : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;
    std::unique_ptr<HostileServer> m_hostile;

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
        m_home->prepare(JourneyState::installedLight()); // the registration, against the real service
        m_hostile = std::make_unique<HostileServer>();
        m_home->setFallbackLists(m_hostile->fallbackLists());
    }
    void cleanupTestCase() {
        m_hostile.reset();
        m_home.reset();
    }
    void init() {
        // The bounds themselves are tested on the client; shorter ones keep this suite quick.
        httpConnection::con()->setExchangeTimeout(4s);
        httpConnection::con()->setPingTimeout(3s);
    }
    void cleanup() {
        m_hostile->setAttack(Attack::none, Scope::api);
        httpConnection::con()->setExchangeTimeout(httpConnection::defaultExchangeTimeout);
        httpConnection::con()->setPingTimeout(httpConnection::defaultPingTimeout);
    }

    void survivesAHostileService_data() {
        QTest::addColumn<Attack>("attack");
        QTest::addColumn<Scope>("scope");
        QTest::addColumn<Outcome>("outcome");
        const struct {
            const char *name;
            Attack attack;
        } failing[] = {
            {"body over 16 MiB", Attack::oversizedBody},
            {"endless body", Attack::endlessBody},
            {"trickle", Attack::trickle},
            {"HTML with 200", Attack::htmlOk},
            {"wrong JSON types", Attack::wrongTypes},
            {"401 on everything", Attack::unauthorised},
            {"redirect to another host", Attack::redirectElsewhere},
            {"redirect to file:", Attack::redirectFile},
            {"redirect to javascript:", Attack::redirectJavascript},
            {"closed mid-body", Attack::closedMidBody},
            {"malformed encrypted payloads", Attack::badPayloads},
        };
        for (const auto &row : failing)
            QTest::addRow("api: %s", row.name) << row.attack << Scope::api << Outcome::listError;
        QTest::addRow("api: 10,000-item pages") << Attack::hugePages << Scope::api << Outcome::list;
        QTest::addRow("api: enormous strings") << Attack::hugeStrings << Scope::api << Outcome::list;
        // The ping, the domain files and the fallback lists too: nothing is reachable.
        for (Attack attack :
             {Attack::htmlOk, Attack::wrongTypes, Attack::unauthorised, Attack::redirectElsewhere,
              Attack::redirectFile, Attack::redirectJavascript, Attack::closedMidBody, Attack::hugePages})
            QTest::addRow("everything: %s", QMetaEnum::fromType<Attack>().valueToKey(int(attack)))
                << attack << Scope::everything << Outcome::bootFailed;
        // A ping that claims success is an answer, whatever else it carries; the domain files
        // that do not open are passed over.
        QTest::addRow("everything: badPayloads")
            << Attack::badPayloads << Scope::everything << Outcome::listError;
    }
    void survivesAHostileService() {
        QFETCH(Attack, attack);
        QFETCH(Scope, scope);
        QFETCH(Outcome, outcome);

        const JourneyState state = JourneyState::installedLight();
        m_home->prepare(state);
        // No list kept from an earlier answer: these cases are about what the service sends.
        QVERIFY(QDir(SavedLists::defaultFolder()).removeRecursively());
        // The hostile service is the only one this installation knows.
        const QString base = m_hostile->baseUrl();
        Static::ip = {QString(base).replace(QStringLiteral("http://"), QStringLiteral("https://")),
                      QStringLiteral("https://127.0.0.1:%1/").arg(TestHttpServer::refusedPort())};
        Static::aux = m_hostile->domainFiles();
        Static::baseUrl = Static::ip.first();
        runTask(StorageManager::prefs->setString(QStringLiteral("domain"), base));
        // Something of the user's to lose.
        runTask(StorageManager::prefs->setStringList(
            QStringLiteral("ombrel_history"),
            {QStringLiteral(R"({"label":"1.2.3.4:443","url":"tg://proxy?server=1.2.3.4&port=443&secret=00",)"
                            R"("kind":"launch","ts":1700000000000})")}));
        runTask(StorageManager::prefs->setStringList(
            QStringLiteral("ombrel_favorites"),
            {QStringLiteral("tg://proxy?server=5.6.7.8&port=443&secret=00")}));
        runTask(StorageManager::prefs->setBool(QStringLiteral("proxynot"), false));
        const QJsonObject before = storedUserState();
        QVERIFY(before.contains(QStringLiteral("ombrel_history")));

        m_hostile->setAttack(attack, scope);
        // Megabytes of valid answers take a while to arrive on a loaded machine; the short
        // bound is for the answers that never complete.
        if (attack == Attack::hugePages || attack == Attack::hugeStrings)
            httpConnection::con()->setExchangeTimeout(httpConnection::defaultExchangeTimeout);
        const int elsewhereBefore = int(m_hostile->elsewhere().requests.size());
        Watch watch;
        {
            JourneyApp app(*m_home, state);
            QVERIFY(app.loaded());

            // Shown once at start, then again after the user asks for another try.
            for (int round = 0; round < 2; ++round) {
                switch (outcome) {
                case Outcome::bootFailed: {
                    QQuickItem *panel = app.waitFor(QStringLiteral("failurePanel"), 40000);
                    QVERIFY(panel);
                    QVERIFY(app.insideWindow(panel));
                    QVERIFY2(textsUnder(panel).contains(AppTranslations::textIn(
                                 QStringLiteral("en"), QStringLiteral("boot.failedTitle"))),
                             qPrintable(textsUnder(panel).join(u'|')));
                    if (round == 0) {
                        app.click(app.waitFor(QStringLiteral("retryButton")));
                        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 5000);
                    }
                    break;
                }
                case Outcome::listError: {
                    QVERIFY(app.waitForShell());
                    QQuickItem *error = app.waitFor(QStringLiteral("listError"), 30000);
                    QVERIFY(error);
                    QVERIFY(app.insideWindow(error));
                    QCOMPARE(JourneyApp::shownText(error), ProxyController::loadError);
                    if (round == 0) {
                        app.click(app.waitFor(QStringLiteral("refreshButton")));
                        QTRY_VERIFY_WITH_TIMEOUT(!error->isVisible(), 5000);
                    }
                    break;
                }
                case Outcome::list: {
                    QVERIFY(app.waitForShell());
                    QQuickItem *card = app.waitFor(QStringLiteral("proxyCard"), 30000);
                    QVERIFY(card);
                    QTRY_VERIFY_WITH_TIMEOUT(app.find(QStringLiteral("listError")) == nullptr ||
                                                 !app.find(QStringLiteral("listError"))->isVisible(),
                                             5000);
                    // Every card drawn keeps its texts short and inside itself.
                    for (QQuickItem *each : app.findAll(QStringLiteral("proxyCard"))) {
                        if (!app.drawn(each))
                            continue;
                        for (const char *name : {"address", "secret", "portChip"}) {
                            QQuickItem *text = childNamed(each, QString::fromLatin1(name));
                            QVERIFY(text);
                            QVERIFY2(JourneyApp::shownText(text).size() <= 1000,
                                     qPrintable(QString::number(JourneyApp::shownText(text).size())));
                            QVERIFY(JourneyApp::inside(text, each));
                        }
                    }
                    // Nothing drawn anywhere carries a server text of unbounded length.
                    for (const QString &shown : textsUnder(app.rootItem()))
                        QVERIFY2(shown.size() <= 5000, qPrintable(QString::number(shown.size())));
                    // The V2Ray list from the same service, then back.
                    app.click(app.waitFor(QStringLiteral("tab1")));
                    QVERIFY(app.waitFor(QStringLiteral("v2rayCard"), 30000));
                    app.waitFrame();
                    for (const QString &shown : textsUnder(app.rootItem()))
                        QVERIFY2(shown.size() <= 5000, qPrintable(QString::number(shown.size())));
                    app.click(app.waitFor(QStringLiteral("tab0")));
                    if (round == 0) {
                        app.click(app.waitFor(QStringLiteral("refreshButton")));
                        app.waitFrame();
                    }
                    break;
                }
                }
            }
            // Whatever was given up has let go of its connection.
            QTRY_COMPARE_WITH_TIMEOUT(m_hostile->openConnections(), 0, kConnectionCloseMs);
            qInfo("longest pause of the event loop %lld ms, memory growth %lld MiB", watch.longestGap,
                  watch.growthMiB());
            QVERIFY2(watch.longestGap < kLongestPauseMs,
                     qPrintable(QStringLiteral("the window froze for %1 ms").arg(watch.longestGap)));
            QVERIFY2(watch.growthMiB() < 400,
                     qPrintable(QStringLiteral("memory grew by %1 MiB").arg(watch.growthMiB())));
        }
        // A POST that is redirected is not followed to another host.
        for (qsizetype i = elsewhereBefore; i < m_hostile->elsewhere().requests.size(); ++i)
            QCOMPARE(m_hostile->elsewhere().requests.at(i).method, QByteArray("GET"));
        QVERIFY(m_hostile->attacked() > 0);
        QCOMPARE(storedUserState(), before);
    }
};

QTEST_MAIN(TestHostileService)
#include "tst_hostile_service.moc"

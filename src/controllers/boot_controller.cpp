/*
 * Takes the application from start to its first route. run() checks the preference store, races
 * the known addresses for a reachable server and, if that race is lost, tries domains from
 * downloaded lists. An installed application is then routed onward at once, while a new one first
 * attempts its registration. Checks that pass leave their address in Static::baseUrl, subject to
 * base_address_policy. When discovery or registration fails, a repeating timer tries both again in
 * the background until the installation is registered.
 */
#include "controllers/boot_controller.h"

#include "build_settings.h"
#include "client/bounded_task.h"
#include "client/detached_task.h"
#include "client/device_info.h"
#include "client/http_connection.h"
#include "client/saved_lists.h"
#include "client/secret_store.h"
#include "client/sqlite_db_provider.h"
#include "client/static.h"
#include "controllers/base_address_policy.h"
#include "controllers/news_controller.h"
#include "controllers/promotions.h"
#include "controllers/proxy_controller.h"
#include "controllers/saved_list_age.h"
#include "controllers/v2ray_controller.h"
#include "platform/pref_keys.h"
#include "platform/pref_store.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

void bootLog(const QString &line) {
    qInfo().noquote() << line;
}

QStringList shuffled(QStringList list) {
    std::shuffle(list.begin(), list.end(), *QRandomGenerator::global());
    return list;
}

// What one race shares with the checks it watches; gone once the race has returned.
struct RaceState {
    // Checks that have not reported yet. `result` stays empty until one check passes, all have
    // failed or the time limit is over.
    qsizetype pending = 0;
    std::optional<bool> result;
    TaskBeacon decided;
};

// Waits for one check and passes its outcome to the race. The race is held weakly, so a check that
// ends after the race has returned finds no state and simply stops. A check that throws counts as
// failed.
QCoro::Task<> reportTo(QCoro::Task<bool> check, std::weak_ptr<RaceState> race) {
    bool ok = false;
    try {
        ok = co_await std::move(check);
    } catch (...) {
        logFailure(lcBoot, "checking a candidate address");
    }
    const std::shared_ptr<RaceState> state = race.lock();
    if (!state || state->result)
        co_return;
    // One pass decides the race; a failure decides it only when it is the last one. With three
    // checks that fail, fail and pass, `pending` goes 3, 2, 1 and the result is then true. Three
    // failures bring it to 0 and the result is false.
    if (ok)
        state->result = true;
    else if (--state->pending == 0)
        state->result = false;
    else
        co_return;
    Q_EMIT state->decided.fired();
}

QCoro::Task<> loadAdsThenLog() {
    try {
        // The answer is held in a local first, so a load that throws leaves Static::ads alone. It
        // also skips the usage log, which is sent only after a load that worked.
        QList<Ads> ads = co_await httpConnection::con()->loadAds();
        Static::ads = std::move(ads);
        // The servers tab is usually up before the promotions arrive.
        Promotions::to()->refresh();
        runDetached(httpConnection::con()->sendLog(u"open"_s, u"app"_s), lcBoot,
                    "sending the start-up usage log");
    } catch (...) {
        // Promotions keep what they held.
        logFailure(lcBoot, "loading promotions");
    }
}

QCoro::Task<> loadRewardedThenNews() {
    try {
        // The loads run one after the other: when this one throws, the news is not requested
        // either.
        QList<Proxy> rewarded = co_await httpConnection::con()->fetchRewardedProxy();
        Static::rewardPr = std::move(rewarded);
        QList<News> news = co_await httpConnection::con()->loadNews();
        Static::news = std::move(news);
        // The shell is usually up already: its badge and Messages list follow.
        if (ServiceLocator::isRegistered<NewsController>())
            NewsController::to()->takeStartupNews();
    } catch (...) {
        // Both lists keep what they held.
        logFailure(lcBoot, "loading rewarded proxies and news");
    }
}

// What the registration sends about this device; none when it cannot be told, which is
// treated like a failed registration: the timer tries again.
std::optional<QString> describeDevice() {
    try {
        return deviceInfo::initPlatformState();
    } catch (...) {
        logFailure(lcBoot, "describing this device");
        return std::nullopt;
    }
}

// A JSON string as it is; anything else in its compact JSON form.
QString textOf(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    // The value is wrapped in an array to make a valid document, and the brackets are cut off
    // again: the number 5 becomes [5] and then 5.
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

BootController::BootController(QObject *parent)
    : QObject(parent), m_fallbackListUrls(BuildSettings::fallbackListUrls()) {}

BootController::~BootController() = default;

// --- entry points ----------------------------------------------------------

QCoro::Task<> BootController::run() {
    // Only the first call gets through. After an early return for a store problem the flag stays
    // set, so another boot needs runAgain().
    if (m_started)
        co_return;
    m_started = true;
    // The controller may be destroyed during any wait below, so `self` is tested after each one
    // before a member is touched.
    QPointer<BootController> self(this);

    readStoreState();
    if (!m_storeProblem.isEmpty()) {
        bootLog(u"boot: the preference store cannot be used; waiting for the user"_s);
        co_return;
    }

    // Written only when the key is absent, so a mark from an earlier run is not reset to 0.
    if (PrefStore *prefs = StorageManager::prefs; prefs && !prefs->contains(PrefKeys::lastRead.key())) {
        try {
            co_await PrefKeys::lastRead.write(*prefs, 0);
        } catch (...) {
            // Held in memory and saved later; the boot goes on.
            logFailure(lcBoot, "saving the first news mark");
        }
        if (!self)
            co_return;
    }

    bool found = false;
    try {
        found = co_await _discoverServer();
    } catch (...) {
        logFailure(lcBoot, "discovering a catalogue server");
    }
    if (!self)
        co_return;
    if (found) {
        co_await _afterServerFound();
    } else {
        // The failure is shown and the timer started together, so the application can still
        // register by itself while the user decides.
        setFailed(true);
        _scheduleRegistrationRetry();
    }
}

QCoro::Task<> BootController::runAgain() {
    // A retry timer left from the failed boot keeps running; _scheduleRegistrationRetry does not
    // add a second one.
    setFailed(false);
    m_started = false;
    co_await run();
}

void BootController::continueOffline() {
    // Registration goes on in the background while the user is already past the splash.
    _scheduleRegistrationRetry();
    _finish();
}

bool BootController::hasSavedLists() const {
    const SavedLists *saved = SavedListAge::store();
    return saved && saved->any();
}

void BootController::showSavedLists() {
    // The lists are filled before continueOffline() changes the route, so the next screen finds
    // them ready.
    if (ServiceLocator::isRegistered<ProxyController>()) {
        ProxyController::to()->showSaved(QStringLiteral("my"));
        ProxyController::to()->showSaved(QStringLiteral("our"));
    }
    if (ServiceLocator::isRegistered<V2rayController>())
        V2rayController::to()->showSaved();
    continueOffline();
}

void BootController::acknowledgeKeptAside() {
    if (m_keptAsidePath.isEmpty())
        return;
    // m_keptAsideShown keeps its value, so a later readStoreState() does not raise the same notice
    // again.
    m_keptAsidePath.clear();
    Q_EMIT keptAsidePathChanged();
}

void BootController::readStoreState() {
    const PrefStore *prefs = StorageManager::prefs;
    QString problem;
    // Without a store object there is no problem to report and the path is empty, so the boot goes
    // on.
    switch (prefs ? prefs->problem() : PrefStore::Problem::None) {
    case PrefStore::Problem::None:
        break;
    case PrefStore::Problem::Folder:
        problem = u"folder"_s;
        break;
    case PrefStore::Problem::Unreadable:
        problem = u"unreadable"_s;
        break;
    case PrefStore::Problem::Unwritable:
        problem = u"unwritable"_s;
        break;
    }
    const QString path = prefs ? prefs->path() : QString();
    if (problem != m_storeProblem || path != m_storePath) {
        m_storeProblem = problem;
        m_storePath = path;
        Q_EMIT storeChanged();
    }
    // Told once per run: a second boot (retry) does not bring it back.
    const QString aside = prefs ? prefs->quarantinedPath() : QString();
    if (!aside.isEmpty() && aside != m_keptAsideShown) {
        m_keptAsideShown = aside;
        m_keptAsidePath = aside;
        Q_EMIT keptAsidePathChanged();
    }
}

// --- discovery -------------------------------------------------------------

QCoro::Task<bool> BootController::_discoverServer() {
    QPointer<BootController> self(this);
    // A race that ran out of time counts as lost here, though its slower checks go on and may
    // still set the base address later.
    if (co_await _raceForSuccess(_primaryCandidates(), m_timings.primaryRace))
        co_return true;
    if (!self)
        co_return false;
    bootLog(u"boot: no built-in domain reachable, trying GitHub fallback list"_s);
    co_return co_await _discoverFromGitHub();
}

std::vector<QCoro::Task<bool>> BootController::_primaryCandidates() {
    // Each check is already running when it is put in the vector, because a QCoro task starts on
    // creation. The order therefore decides only which request leaves first; the saved domain,
    // when there is one, leads.
    std::vector<QCoro::Task<bool>> checks;
    const QString saved = PrefKeys::domain.value();
    if (!saved.isEmpty())
        checks.push_back(_domainChecker(saved));
    for (const QString &address : shuffled(Static::ip)) {
        checks.push_back(_domainChecker(address));
        // The same address with http in place of https. If it passes, base_address_policy decides
        // in _domainChecker whether it may be used or stored.
        checks.push_back(_domainChecker(QString(address).replace(u"https"_s, u"http"_s)));
    }
    for (const QString &address : shuffled(Static::aux))
        checks.push_back(_auxDomainChecker(address));
    return checks;
}

QCoro::Task<bool> BootController::_raceForSuccess(std::vector<QCoro::Task<bool>> checks,
                                                  std::chrono::milliseconds limit) {
    if (checks.empty())
        co_return false;
    auto state = std::make_shared<RaceState>();
    // Set to the full number before the first watcher starts. Counting up inside the loop would
    // let an early failure reach 0 while other checks are still to come.
    state->pending = qsizetype(checks.size());
    for (QCoro::Task<bool> &check : checks)
        reportTo(std::move(check), state);
    // A check may finish without suspending, in which case the race is decided and the signal has
    // already fired. Waiting for it now would last until the limit.
    if (!state->result)
        co_await qCoro(&state->decided, &TaskBeacon::fired, limit);
    // Outcomes after this point are the checks' own business.
    const bool result = state->result.value_or(false);
    // A timeout is recorded as false, so a watcher that still reaches the state sees a decided
    // race and leaves it alone.
    state->result = result;
    co_return result;
}

// Checks one base address and, on success, adopts it as far as the policy allows. The result says
// only whether the check passed: it is true even when the policy keeps the address from being used
// or stored.
QCoro::Task<bool> BootController::_domainChecker(QString base) {
    bool ok = false;
    try {
        ok = co_await httpConnection::con()->checkIP(base);
        // Noted before the policy is asked, so that its answers already take this outcome into
        // account.
        base_address_policy::noteCheck(base, ok);
        if (ok) {
            if (StorageManager::prefs && base_address_policy::mayStore(base, PrefKeys::domain.value()))
                PrefKeys::domain.write(*StorageManager::prefs, base);
            if (base_address_policy::mayUse(base))
                Static::baseUrl = base;
        }
    } catch (...) {
        ok = false;
    }
    co_return ok;
}

QCoro::Task<bool> BootController::_auxDomainChecker(QString address) {
    const std::chrono::milliseconds bound = m_timings.domainFileFetch;
    // No answer and an empty answer both count as a failed candidate; otherwise the base received
    // is checked like any other.
    const std::optional<QString> base =
        co_await awaitWithin(httpConnection::con()->getLinks(address, bound), bound);
    if (!base || base->isEmpty())
        co_return false;
    co_return co_await _domainChecker(*base);
}

QCoro::Task<bool> BootController::_discoverFromGitHub() {
    const std::chrono::milliseconds raceLimit = m_timings.fallbackRace;
    std::vector<QCoro::Task<QStringList>> fetches;
    // All downloads run at the same time. They are awaited in the order of the urls, so the
    // domains keep that order whichever download ends first.
    for (const QString &url : m_fallbackListUrls)
        fetches.push_back(_fetchDomainList(url));

    QStringList domains;
    for (QCoro::Task<QStringList> &fetch : fetches) {
        const QStringList list = co_await std::move(fetch);
        for (const QString &domain : list)
            if (domains.size() < maxFallbackDomains && !domains.contains(domain))
                domains << domain;
    }
    if (domains.isEmpty()) {
        bootLog(u"boot: GitHub fallback list unavailable or empty"_s);
        co_return false;
    }
    bootLog(u"boot: got %1 candidate domain(s) from GitHub fallback"_s.arg(domains.size()));
    std::vector<QCoro::Task<bool>> checks;
    for (const QString &domain : domains)
        checks.push_back(_domainChecker(domain));
    co_return co_await _raceForSuccess(std::move(checks), raceLimit);
}

// Reports a download error, a status other than 200 or a body that is not a JSON array as an empty
// list, so one bad source does not stop the others from being used.
QCoro::Task<QStringList> BootController::_fetchDomainList(QString address) {
    const std::chrono::milliseconds bound = m_timings.fallbackListFetch;
    try {
        const HttpResponse response = co_await httpConnection::con()->request(
            "GET", QUrl(address), {}, {}, bound, httpConnection::maxRedirects);
        if (response.status != 200)
            co_return QStringList();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray())
            co_return QStringList();
        QStringList out;
        for (const QJsonValue &value : doc.array())
            out << textOf(value);
        co_return out;
    } catch (...) {
        co_return QStringList();
    }
}

// --- after discovery -------------------------------------------------------

QCoro::Task<> BootController::_afterServerFound() {
    QPointer<BootController> self(this);
    const QString id = deviceInfo::getId();

    // An installed application gets its route before any wait; a new one gets it at the end, after
    // its registration attempt.
    if (PrefKeys::isInstall.value()) {
        // The route first: a slow keyring must not hold the user at the splash.
        _finish();
        const std::optional<bool> readable = co_await _credentialsReadable();
        if (!self)
            co_return;
        // The comparison matters: only a definite false leads to a new registration. An empty
        // optional means the keyring failed to tell, and then the existing registration is left as
        // it is.
        if (readable == false) {
            // Registered once, but the credentials went with another keyring (reset, another
            // desktop, a copied home): without a new registration nothing authorised works.
            bootLog(u"boot: installed, but no device key can be read; registering anew"_s);
            if (PrefStore *prefs = StorageManager::prefs)
                PrefKeys::isInstall.write(*prefs, false); // a failed attempt is retried like a first run's
            if (!co_await _registerOrScheduleRetry(deviceInfo::getId(), describeDevice()))
                co_return;
        }
        _loadInitialData();
        const Update update = co_await httpConnection::con()->checkUpdate(); // never fails
        // The texts are stored before the flags below are raised, so a listener that reacts to a
        // flag reads the texts of this answer.
        Static::hasUpdate = update.hasUpdate;
        Static::updateText = update.text;
        Static::updateTextFa = update.persiantext;
        if (!self)
            co_return;
        if (update.forceUpdate)
            setForceUpdate(true);
        if (update.hasUpdate)
            setHasUpdate(true);
        co_return;
    }

    const std::optional<QString> description = describeDevice();
    // Starts before the registration is awaited, so the loading runs alongside it.
    _loadInitialData();
    if (!co_await _registerOrScheduleRetry(id, description))
        co_return;
    // Also reached after a failed registration, since the call above returns false only when the
    // controller is gone. The user is let in and the timer keeps trying.
    _finish();
}

// Gives true when a token or a key can be read, false when both were asked for and neither is
// there, and nothing when the keyring fails or the controller goes away. It keeps asking for as
// long as the answer is merely unknown.
QCoro::Task<std::optional<bool>> BootController::_credentialsReadable() {
    QPointer<BootController> self(this);
    bool told = false;
    for (;;) {
        try {
            // A token works without the key until the service refuses it; then the session
            // lookup registers again with the key. Either one is enough.
            const std::optional<QString> token = co_await SQLiteDbProvider::db()->getSessionToken();
            if (token && !token->isEmpty())
                co_return true;
            const std::optional<QString> key = co_await SQLiteDbProvider::db()->getKey();
            co_return key && !key->isEmpty();
        } catch (const ApiException &e) {
            // Any other error is final for this boot; only an unknown outcome leads to another
            // round.
            if (!SecretStore::isUnknown(e))
                co_return std::nullopt;
        } catch (...) {
            co_return std::nullopt;
        }
        // No answer within the keyring's bound: ask again, which waits for the same call.
        if (!self)
            co_return std::nullopt;
        // The loop has no limit on its rounds, so the line is logged in the first one only.
        if (!told)
            bootLog(u"boot: the keyring has not answered yet; waiting for it"_s);
        told = true;
        co_await QCoro::sleepFor(m_timings.keyringRetryPause);
        if (!self)
            co_return std::nullopt;
    }
}

void BootController::_loadInitialData() {
    // Neither task is awaited and both catch their own errors, so they can neither delay the boot
    // nor make it fail.
    loadAdsThenLog();
    loadRewardedThenNews();
}

QCoro::Task<> BootController::_registerInstall(QString id, QString description) {
    // If the service refuses or the key cannot be saved, the exception skips the lines below.
    // `isInstall` is then not set, and the callers arrange another try.
    co_await httpConnection::con()->sendUserInfo(id, description);
    // The key first: `isInstall` never stands without the key the service accepted.
    co_await SQLiteDbProvider::db()->setKey(id);
    if (StorageManager::prefs)
        PrefKeys::isInstall.write(*StorageManager::prefs, true); // visible at once; on disk shortly
}

QCoro::Task<bool> BootController::_registerOrScheduleRetry(QString id, std::optional<QString> description) {
    QPointer<BootController> self(this);
    bool registered = false;
    // Without a description nothing is sent, and the attempt counts as failed.
    if (description) {
        try {
            co_await _registerInstall(id, *description);
            registered = true;
        } catch (...) {
            logFailure(lcBoot, "registering the installation");
        }
    }
    if (!self)
        co_return false;
    if (!registered)
        _scheduleRegistrationRetry();
    // True means that the controller still exists, not that the registration worked. Callers use
    // it to decide whether they may go on touching members.
    co_return true;
}

void BootController::_finish() {
    // Calling this again for the same route does no harm, as setNextRoute ignores an unchanged
    // value.
    setNextRoute(PrefKeys::onboardingDone.value() ? u"/HomeScreen"_s : u"/Onboarding"_s);
}

// --- background registration -----------------------------------------------

void BootController::_scheduleRegistrationRetry() {
    // Several failure paths lead here; the first one creates the timer and the others find it
    // running.
    if (m_retryTimer)
        return;
    auto *timer = new QTimer(this);
    timer->setInterval(m_timings.registrationRetryPeriod);
    connect(timer, &QTimer::timeout, this, [this] { _attemptBackgroundRegistration(); });
    // The first attempt comes after one full period, not at once.
    timer->start();
    m_retryTimer = timer;
}

void BootController::_stopRegistrationRetry() {
    if (!m_retryTimer)
        return;
    m_retryTimer->stop();
    // Possibly inside its own tick.
    m_retryTimer->deleteLater();
    // Cleared so that a later failure can start a new timer.
    m_retryTimer = nullptr;
}

QCoro::Task<> BootController::_attemptBackgroundRegistration() {
    // An attempt can outlast the timer's period. Ticks that arrive meanwhile are dropped, so two
    // background attempts never run side by side.
    if (m_registering)
        co_return;
    m_registering = true;
    QPointer<BootController> self(this);
    try {
        const QString id = deviceInfo::getId();
        // Another boot may have completed the registration since the timer was started; the timer
        // then has nothing left to do.
        if (PrefKeys::isInstall.value()) {
            _stopRegistrationRetry();
            m_registering = false;
            co_return;
        }
        // The address in use is checked first; the full discovery runs only when it does not
        // answer.
        bool reachable = co_await _domainChecker(Static::baseUrl);
        if (!self)
            co_return;
        if (!reachable) {
            reachable = co_await _discoverServer();
            if (!self)
                co_return;
            if (!reachable) {
                // The flag must be cleared on this way out too, or every later tick would be
                // dropped.
                m_registering = false;
                co_return;
            }
        }
        // A device that cannot be described throws here, which ends this attempt in the handler
        // below and leaves the timer running.
        co_await _registerInstall(id, deviceInfo::initPlatformState());
        if (!self)
            co_return;
        _stopRegistrationRetry();
    } catch (...) {
        // The next tick tries again.
        logFailure(lcBoot, "registering in the background");
    }
    // Reached after a success and after an exception; the early returns with a live controller
    // have cleared the flag themselves.
    if (self)
        m_registering = false;
}

// --- observables -----------------------------------------------------------

void BootController::setNextRoute(const QString &route) {
    // The setters here store the value before they emit and stay silent when it is unchanged, so
    // bindings run only on a real change.
    if (m_nextRoute == route)
        return;
    m_nextRoute = route;
    Q_EMIT nextRouteChanged();
}

void BootController::setForceUpdate(bool value) {
    if (m_forceUpdate == value)
        return;
    m_forceUpdate = value;
    Q_EMIT forceUpdateChanged();
}

void BootController::setHasUpdate(bool value) {
    if (m_hasUpdate == value)
        return;
    m_hasUpdate = value;
    Q_EMIT hasUpdateChanged();
}

void BootController::setFailed(bool value) {
    // runAgain() lowers the flag first, so a second failure is a change again and is announced.
    if (m_failed == value)
        return;
    m_failed = value;
    Q_EMIT failedChanged();
}

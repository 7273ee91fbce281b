#pragma once

#include "base/service_locator.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

class QTimer;

// Time bounds of the boot. The bound on one reachability ping (7 s) belongs to the
// service client (httpConnection::setPingTimeout).
struct BootTimings {
    std::chrono::milliseconds domainFileFetch{25000}; // one encrypted-domain file
    std::chrono::milliseconds primaryRace{15000};     // saved, built-in and domain-file candidates
    std::chrono::milliseconds fallbackListFetch{10000};
    std::chrono::milliseconds fallbackRace{18000};
    std::chrono::milliseconds registrationRetryPeriod{180000};
    std::chrono::milliseconds keyringRetryPause{1000}; // between reads of a keyring that did not answer
};

// Finds a reachable catalogue server, registers a new installation or checks for an
// update, loads the start-up data into Static and names the route to leave the splash
// for. Candidates come from the `domain` preference, Static::ip (each also over plain
// HTTP), Static::aux (encrypted domain files) and, when none of them answers, the
// fallback domain lists. A failed discovery or first registration starts a background
// timer that keeps trying to register. An installed application whose device key is
// gone (another keyring, a reset one) registers anew; one whose keyring is merely slow
// waits for it. A preference store that cannot keep anything stops the boot before it
// registers or leaves the splash: every start would otherwise be a first run.
class BootController : public QObject {
    Q_OBJECT
    // "/HomeScreen" or "/Onboarding"; empty until a boot has ended (or continueOffline).
    Q_PROPERTY(QString nextRoute READ nextRoute NOTIFY nextRouteChanged)
    Q_PROPERTY(bool forceUpdate READ forceUpdate NOTIFY forceUpdateChanged)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY hasUpdateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    // Some list was saved by an earlier run, so the failure panel can offer it.
    Q_PROPERTY(bool hasSavedLists READ hasSavedLists NOTIFY failedChanged)
    // Why the preference store cannot be used ("folder", "unreadable", "unwritable"), or
    // empty; set by start(). The boot goes no further while it is set.
    Q_PROPERTY(QString storeProblem READ storeProblem NOTIFY storeChanged)
    Q_PROPERTY(QString storePath READ storePath NOTIFY storeChanged)
    // Where a damaged preference file was moved at open, until acknowledged; set by start().
    Q_PROPERTY(QString keptAsidePath READ keptAsidePath NOTIFY keptAsidePathChanged)

public:
    explicit BootController(QObject *parent = nullptr);
    ~BootController() override;

    static BootController *to() { return ServiceLocator::find<BootController>(); }

    // Completes when the boot has ended: route named (and, on an installed application,
    // the update check answered) or `failed` set. A second call while one runs or after
    // it ended does nothing.
    QCoro::Task<> run();
    // Clears `failed` and boots again; completes when that boot has ended.
    QCoro::Task<> runAgain();
    // The same for QML, which does not wait.
    Q_INVOKABLE void start() { run(); }
    Q_INVOKABLE void retry() { runAgain(); }
    // Names the route at once and keeps trying to register in the background.
    Q_INVOKABLE void continueOffline();
    // continueOffline() with the saved lists on screen at once, before their first fetch
    // (which a network that blocks the service may hold for long) has failed.
    Q_INVOKABLE void showSavedLists();
    bool hasSavedLists() const;
    // The user has read where the damaged preference file went: it is not told again.
    Q_INVOKABLE void acknowledgeKeptAside();

    QString nextRoute() const { return m_nextRoute; }
    bool forceUpdate() const { return m_forceUpdate; }
    bool hasUpdate() const { return m_hasUpdate; }
    bool failed() const { return m_failed; }
    QString storeProblem() const { return m_storeProblem; }
    QString storePath() const { return m_storePath; }
    QString keptAsidePath() const { return m_keptAsidePath; }

    // --- wiring (tests shorten the bounds and point the lists at loopback) ---
    void setTimings(const BootTimings &timings) { m_timings = timings; }
    BootTimings timings() const { return m_timings; }
    // Distinct fallback domains raced at most: a list of thousands started as many checks at
    // once and froze the window for many seconds. Later ones are left out.
    static constexpr int maxFallbackDomains = 32;
    // Addresses of the fallback domain lists; BuildSettings::fallbackListUrls() by default.
    void setFallbackListUrls(const QStringList &urls) { m_fallbackListUrls = urls; }
    QStringList fallbackListUrls() const { return m_fallbackListUrls; }
    // The background registration timer is running.
    bool registrationRetryActive() const { return !m_retryTimer.isNull(); }
    bool registering() const { return m_registering; }

    // --- steps of the boot ---
    QCoro::Task<bool> _discoverServer();
    // Every check is already running when it is returned.
    std::vector<QCoro::Task<bool>> _primaryCandidates();
    // True at the first check that yields true; false once every check yielded false or
    // failed, or when `limit` passes first. Undecided checks keep running to their end.
    static QCoro::Task<bool> _raceForSuccess(std::vector<QCoro::Task<bool>> checks,
                                             std::chrono::milliseconds limit);
    // Pings `base`; when it answers, stores it as `domain` and makes it Static::baseUrl.
    static QCoro::Task<bool> _domainChecker(QString base);
    // The base address named by the encrypted file at `address`, checked.
    QCoro::Task<bool> _auxDomainChecker(QString address);
    QCoro::Task<bool> _discoverFromGitHub();
    // The text forms of a JSON array's elements; empty on any failure.
    QCoro::Task<QStringList> _fetchDomainList(QString address);
    QCoro::Task<> _afterServerFound();
    // Whether a stored session token or device key can be read: true, false when neither
    // is there, none when that cannot be told. Waits across keyring time-outs for the
    // keyring's answer.
    QCoro::Task<std::optional<bool>> _credentialsReadable();
    // Fire and forget: promotions (then the usage log), rewarded proxies then news.
    static void _loadInitialData();
    // Throws what the registration threw; stores nothing then.
    static QCoro::Task<> _registerInstall(QString id, QString description);
    // Registers, or leaves it to the background timer when that fails or there is no
    // description. False when this controller went away meanwhile.
    QCoro::Task<bool> _registerOrScheduleRetry(QString id, std::optional<QString> description);
    void _finish();
    void _scheduleRegistrationRetry();
    void _stopRegistrationRetry();
    QCoro::Task<> _attemptBackgroundRegistration();

Q_SIGNALS:
    void nextRouteChanged();
    void forceUpdateChanged();
    void hasUpdateChanged();
    void failedChanged();
    void storeChanged();
    void keptAsidePathChanged();

private:
    void setNextRoute(const QString &route);
    void setForceUpdate(bool value);
    void setHasUpdate(bool value);
    void setFailed(bool value);
    void readStoreState();

    QString m_nextRoute;
    bool m_forceUpdate = false;
    bool m_hasUpdate = false;
    bool m_failed = false;
    QString m_storeProblem;
    QString m_storePath;
    QString m_keptAsidePath;
    QString m_keptAsideShown;
    bool m_started = false;
    QPointer<QTimer> m_retryTimer;
    bool m_registering = false;
    BootTimings m_timings;
    QStringList m_fallbackListUrls;
};

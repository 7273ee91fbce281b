/*
 * Runs one card's side effects and keeps the values it shows in step with its inputs. Setters
 * signal only real changes, and a new host or port also reloads the probe history. A measurement
 * or vote is a coroutine that may outlive the card, so each checks a guarded pointer after its
 * wait before touching the object. A measurement also carries a number, so that only the newest
 * one sets the ping state. start() is meant to follow the inputs, since it probes whatever host
 * and port are set at that moment.
 */
#include "controllers/card_state.h"

#include "catalogue/v2ray_link.h"
#include "client/api_exception.h"
#include "client/detached_task.h"
#include "client/http_connection.h"
#include "quality/server_quality_service.h"

#include <QPointer>

#include <cmath>

CardState::CardState(QObject *parent) : QObject(parent) {}

// The ellipsis counts towards the limit: with a limit of 8, a ten-character text becomes seven
// characters and "…".
QString CardState::truncated(const QString &text, int limit) {
    if (text.size() <= limit)
        return text;
    return text.left(limit - 1) + QChar(0x2026);
}

// Both bounds are exclusive, so 35 and 69 are still peach, while 34 is red and 70 is lime.
CardState::Accent CardState::accentFor(int percent) {
    if (percent > 69)
        return Accent::Lime;
    if (percent < 35)
        return Accent::Red;
    return Accent::Peach;
}

QString CardState::voteOutcomeKey(const std::exception_ptr &failure) {
    // Null means success and has to be handled first, because rethrowing a null exception_ptr is
    // undefined behaviour.
    if (!failure)
        return QStringLiteral("card.vote.thanks");
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        if (e.code == QLatin1String("duplicate_vote"))
            return QStringLiteral("card.vote.duplicate");
        return QStringLiteral("card.vote.error");
    } catch (...) {
        return QStringLiteral("card.vote.error");
    }
}

namespace {
// Stores `value` in `member`; true when that changed it.
template <typename T> bool assignChanged(T &member, const T &value) {
    if (member == value)
        return false;
    member = value;
    return true;
}
} // namespace

void CardState::setItemId(qint64 id) {
    if (assignChanged(m_id, id))
        Q_EMIT inputsChanged();
}
void CardState::setKind(const QString &kind) {
    if (assignChanged(m_kind, kind))
        Q_EMIT inputsChanged();
}
void CardState::setSecret(const QString &secret) {
    if (assignChanged(m_secret, secret))
        Q_EMIT inputsChanged();
}
void CardState::setPercent(int percent) {
    if (assignChanged(m_percent, percent))
        Q_EMIT inputsChanged();
}
void CardState::setLink(const QString &link) {
    if (assignChanged(m_link, link))
        Q_EMIT inputsChanged();
}
void CardState::setUdp(bool udp) {
    if (assignChanged(m_udp, udp))
        Q_EMIT inputsChanged();
}
void CardState::setHost(const QString &host) {
    if (!assignChanged(m_host, host))
        return;
    Q_EMIT inputsChanged();
    // The strip belongs to the host and port pair, so the samples of the old address must not stay
    // on screen.
    refreshHistory();
}
void CardState::setPort(const QString &port) {
    if (!assignChanged(m_port, port))
        return;
    Q_EMIT inputsChanged();
    refreshHistory();
}

CardState::Chip CardState::chip() const {
    if (pingable())
        return Chip::Ping;
    // A card that is not UDP gets here only with an empty host, and then shows no chip.
    return m_udp ? Chip::Udp : Chip::None;
}

bool CardState::qrAllowed() const {
    return V2rayLink::fitsInQr(m_link);
}

QString CardState::qualityKey() const {
    return ServerQualityService::keyFor(m_host, m_port);
}

void CardState::start() {
    // start() may run again: the flag keeps a second connection from being made, while the history
    // and the ping are still renewed.
    if (!m_watching) {
        m_watching = true;
        // Any new sample of this host and port (this card's, another card's or the
        // best-server run's) redraws the strip.
        connect(ServerQualityService::instance(), &ServerQualityService::historyChanged, this,
                [this](const QString &key) {
                    // The key is computed when the signal arrives, so the one connection follows
                    // later changes of host or port.
                    if (key == qualityKey())
                        refreshHistory();
                });
    }
    refreshHistory();
    measure();
}

void CardState::measure() {
    // The coroutine runs at once up to its first suspension, and dropping the returned task does
    // not cancel it.
    measureTask();
}

QCoro::Task<> CardState::measureTask() {
    if (!pingable())
        co_return;
    QPointer<CardState> self(this);
    // If measurement 2 starts while 1 is waiting, 1 wakes with mine = 1 against a counter of 2 and
    // leaves the state to 2.
    const int mine = ++m_measurement;
    // Copies: the probe outlives the card when the card is scrolled away.
    const QString host = m_host;
    const QString port = m_port;
    setPing(PingState::Running, {});
    std::optional<int> latency;
    bool failed = false;
    try {
        if (m_prober)
            latency = co_await m_prober(host, port);
        else
            latency = co_await ServerQualityService::instance()->probeAndRecord(host, port);
    } catch (...) {
        logFailure(lcCards, "probing a card's server");
        failed = true;
    }
    // A card that is gone, or a newer measurement, takes no notice of this one.
    if (!self || mine != self->m_measurement)
        co_return;
    // This also updates the strip of a card that was measured without start(), which has no
    // connection to the history signal.
    self->refreshHistory();
    if (failed)
        self->setPing(PingState::Failed, {});
    else if (!latency)
        self->setPing(PingState::Unreachable, {});
    else
        self->setPing(PingState::Reachable, QString::number(*latency) + QStringLiteral(" ms"));
}

void CardState::act(const QString &actionKind) {
    if (m_kind == QLatin1String("v2ray"))
        runDetached(httpConnection::con()->logV2ray(m_id, actionKind), lcCards,
                    "sending a V2Ray card's action log");
    else
        runDetached(httpConnection::con()->sendLog(actionKind, QString::number(m_id)), lcCards,
                    "sending a proxy card's action log");
    Q_EMIT actionRequested(actionKind, m_link);
}

void CardState::vote(const QString &vote) {
    voteTask(vote);
}

// The vote is taken by value because the coroutine still needs it after the caller's string may be
// gone.
QCoro::Task<> CardState::voteTask(QString vote) {
    QPointer<CardState> self(this);
    const QString type = m_kind == QLatin1String("v2ray") ? QStringLiteral("v2ray") : m_kind;
    std::exception_ptr failure;
    try {
        co_await httpConnection::con()->rate(m_id, type, vote);
    } catch (...) {
        logFailure(lcCards, "voting");
        // Keeps the exception alive past the handler, so the outcome is worked out in one place
        // for success and failure.
        failure = std::current_exception();
    }
    if (self)
        Q_EMIT self->voteFinished(voteOutcomeKey(failure));
}

void CardState::setPing(PingState state, const QString &text) {
    // The text is compared too, so a change from "87 ms" to "90 ms" is signalled although both are
    // Reachable.
    if (state == m_pingState && text == m_pingText)
        return;
    m_pingState = state;
    m_pingText = text;
    Q_EMIT pingChanged();
}

void CardState::refreshHistory() {
    // Starting from empty values means a card that cannot be probed clears any strip it had.
    QVariantList history;
    int stability = 0;
    if (pingable()) {
        auto *quality = ServerQualityService::instance();
        const QList<QualitySample> samples = quality->historyFor(m_host, m_port);
        for (const QualitySample &s : samples)
            history.append(s.latencyMs ? *s.latencyMs : -1);
        if (const auto s = quality->stabilityFor(m_host, m_port))
            stability = int(std::lround(*s * 100));
    }
    if (history == m_history && stability == m_stabilityPercent)
        return;
    m_history = history;
    m_stabilityPercent = stability;
    Q_EMIT historyChanged();
}

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// The behaviour of one proxy or V2Ray card: its ping measurement, the stability strip it
// reads from the probe history, its vote and action-log requests, and the display rules
// (truncation, accent, which chip shows). One object per card, owned by the card, so a
// request that ends after the card is gone changes nothing.
class CardState : public QObject {
    Q_OBJECT
    // Inputs, set by the card.
    // A number in QML (which has no 64-bit integer type); ids stay below 2^53.
    Q_PROPERTY(double itemId READ itemId WRITE setItemId NOTIFY inputsChanged)
    // "my" or "our" for a proxy card, "v2ray" for a V2Ray card: the vote's type and which
    // log request an action sends.
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY inputsChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY inputsChanged)
    Q_PROPERTY(QString secret READ secret WRITE setSecret NOTIFY inputsChanged)
    Q_PROPERTY(int percent READ percent WRITE setPercent NOTIFY inputsChanged)
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY inputsChanged)
    // The profile runs over UDP (a TCP probe says nothing about it).
    Q_PROPERTY(bool udp READ udp WRITE setUdp NOTIFY inputsChanged)

    // Derived display rules.
    Q_PROPERTY(QString displayAddress READ displayAddress NOTIFY inputsChanged)
    Q_PROPERTY(QString displaySecret READ displaySecret NOTIFY inputsChanged)
    Q_PROPERTY(QString displayPort READ displayPort NOTIFY inputsChanged)
    Q_PROPERTY(Accent accent READ accent NOTIFY inputsChanged)
    Q_PROPERTY(bool pingable READ pingable NOTIFY inputsChanged)
    Q_PROPERTY(Chip chip READ chip NOTIFY inputsChanged)
    Q_PROPERTY(bool qrAllowed READ qrAllowed NOTIFY inputsChanged)

    // The newest measurement.
    Q_PROPERTY(PingState pingState READ pingState NOTIFY pingChanged)
    // "87 ms" when reachable, else empty (the card translates the other states).
    Q_PROPERTY(QString pingText READ pingText NOTIFY pingChanged)

    // The probe history of host and port: latencies in ms, -1 for a failed probe.
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
    Q_PROPERTY(bool showStability READ showStability NOTIFY historyChanged)
    Q_PROPERTY(int stabilityPercent READ stabilityPercent NOTIFY historyChanged)

public:
    enum class Accent { Lime, Peach, Red };
    Q_ENUM(Accent)
    enum class Chip { Ping, Udp, None };
    Q_ENUM(Chip)
    enum class PingState { Idle, Running, Reachable, Unreachable, Failed };
    Q_ENUM(PingState)

    using Prober = std::function<QCoro::Task<std::optional<int>>(QString host, QString port)>;

    static constexpr int addressLimit = 22;
    static constexpr int secretLimit = 18;
    // A port has at most five digits; a service's megabyte of "port" froze the window while
    // its chip laid it out.
    static constexpr int portLimit = 8;

    explicit CardState(QObject *parent = nullptr);

    // `text` whole when it has at most `limit` characters, else its first limit − 1 and "…".
    static QString truncated(const QString &text, int limit);
    // Above 69 lime, below 35 red, otherwise peach.
    static Accent accentFor(int percent);
    // Translation key of a vote's outcome: thanks on success, duplicate for the service's
    // duplicate_vote, error for anything else.
    static QString voteOutcomeKey(const std::exception_ptr &failure);

    qint64 itemId() const { return m_id; }
    void setItemId(qint64 id);
    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    QString host() const { return m_host; }
    void setHost(const QString &host);
    QString port() const { return m_port; }
    void setPort(const QString &port);
    QString secret() const { return m_secret; }
    void setSecret(const QString &secret);
    int percent() const { return m_percent; }
    void setPercent(int percent);
    QString link() const { return m_link; }
    void setLink(const QString &link);
    bool udp() const { return m_udp; }
    void setUdp(bool udp);

    QString displayAddress() const { return truncated(m_host, addressLimit); }
    QString displaySecret() const { return truncated(m_secret, secretLimit); }
    QString displayPort() const { return truncated(m_port, portLimit); }
    Accent accent() const { return accentFor(m_percent); }
    bool pingable() const { return !m_udp && !m_host.isEmpty(); }
    Chip chip() const;
    bool qrAllowed() const;

    PingState pingState() const { return m_pingState; }
    QString pingText() const { return m_pingText; }
    QVariantList history() const { return m_history; }
    bool showStability() const { return pingable() && m_history.size() >= 2; }
    int stabilityPercent() const { return m_stabilityPercent; }

    // First measurement (when the profile can be probed) and the history; the card calls
    // it once its inputs are set.
    Q_INVOKABLE void start();
    // A new measurement; the chip follows the newest one. Does nothing for a profile that
    // cannot be probed.
    Q_INVOKABLE void measure();
    // Sends the action log without waiting (its outcome is ignored), then asks the screen
    // for the action through actionRequested.
    Q_INVOKABLE void act(const QString &actionKind);
    // Sends a "plus" or "minus" vote; the outcome arrives as voteFinished.
    Q_INVOKABLE void vote(const QString &vote);

    // Test seam: how the card probes (default: probe and record through the quality service).
    void setProber(Prober prober) { m_prober = std::move(prober); }
    // The running measurement, for callers that wait for it.
    QCoro::Task<> measureTask();
    QCoro::Task<> voteTask(QString vote);

Q_SIGNALS:
    void inputsChanged();
    void pingChanged();
    void historyChanged();
    // The screen's action callback should run with this kind and link.
    void actionRequested(const QString &kind, const QString &link);
    // The translation key of the snack text for the finished vote.
    void voteFinished(const QString &messageKey);

private:
    void refreshHistory();
    void setPing(PingState state, const QString &text);
    QString qualityKey() const;

    qint64 m_id = 0;
    QString m_kind;
    QString m_host;
    QString m_port;
    QString m_secret;
    int m_percent = 0;
    QString m_link;
    bool m_udp = false;

    PingState m_pingState = PingState::Idle;
    QString m_pingText;
    int m_measurement = 0;
    QVariantList m_history;
    int m_stabilityPercent = 0;
    Prober m_prober;
    bool m_watching = false;
};

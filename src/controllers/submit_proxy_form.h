#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

// The three query values of a pasted proxy link, exactly as decoded.
struct ParsedProxyLink {
    QString server;
    QString port;
    QString secret;

    bool operator==(const ParsedProxyLink &) const = default;
};

// State and checks behind SendProxyScreen: the user pastes a tg://proxy link, optionally
// adds an e-mail address and a Telegram user name, and submits it to the community list.
// One instance per open screen; the screen owns it.
//
// QML: bind the three fields to `link`, `email`, `telegramId`; enable Send on `valid`;
// decorate the link field from `linkState`; show the progress dialog while `sending`; on
// `finished` show LocaleController.text(messageKey) in the result dialog.
class SubmitProxyForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString link READ link WRITE setLink NOTIFY linkChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString telegramId READ telegramId WRITE setTelegramId NOTIFY telegramIdChanged)
    // The link currently parses; the Send button follows it.
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    // The link field's decoration: none while the trimmed text is empty, else valid/invalid.
    Q_PROPERTY(LinkState linkState READ linkState NOTIFY linkStateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

public:
    enum class LinkState { Empty, Valid, Invalid };
    Q_ENUM(LinkState)

    explicit SubmitProxyForm(QObject *parent = nullptr);

    QString link() const { return m_link; }
    void setLink(const QString &text);
    QString email() const { return m_email; }
    void setEmail(const QString &text);
    QString telegramId() const { return m_telegramId; }
    void setTelegramId(const QString &text);
    bool valid() const { return m_valid; }
    LinkState linkState() const { return m_linkState; }
    bool sending() const { return m_sending; }

    // The server, port and secret of a proxy link, or none when the trimmed text is empty,
    // is not a URI, lacks one of the three query values, or one of them fails its check.
    // Scheme, host and path are not looked at; the secret is not normalised.
    static std::optional<ParsedProxyLink> _parseLink(const QString &text);
    // A dotted IPv4 address, each part 0-255 without leading zeros.
    static bool _correctIP(const QString &server);
    // Contains a dotted host name (case-insensitive, last label at least two characters);
    // not anchored, so a matching part anywhere is enough.
    static bool _correctDomain(const QString &server);
    // A port number 1-65535 in plain decimal digits without a leading zero.
    static bool _correctPort(const QString &port);

    // Submits the current link (nothing happens unless it parses or while a send runs).
    Q_INVOKABLE void send();
    // The same as an awaitable task; it ends quietly if the form is destroyed meanwhile.
    QCoro::Task<> _send();

Q_SIGNALS:
    void linkChanged();
    void emailChanged();
    void telegramIdChanged();
    void validChanged();
    void linkStateChanged();
    void sendingChanged();
    // The outcome of a send: ok with "proxy.success" (the form is cleared), or not ok with
    // "proxy.error" (the form keeps its content).
    void finished(bool ok, const QString &messageKey);

private:
    void _onLinkChanged(const QString &text);
    void setSending(bool sending);

    QString m_link;
    QString m_email;
    QString m_telegramId;
    bool m_valid = false;
    LinkState m_linkState = LinkState::Empty;
    bool m_sending = false;
};

/*
 * Checks a pasted proxy link as it is typed and submits it on request. Each edit of the link goes
 * through _parseLink(), whose result drives both the valid flag and the field's decoration;
 * _send() parses the text again instead of relying on that flag. The sending flag spans the whole
 * request and keeps a second one from starting. A successful send empties the fields through their
 * ordinary setters, so all dependent state follows.
 */
#include "controllers/submit_proxy_form.h"

#include "client/api_exception.h"
#include "client/detached_task.h"
#include "client/http_connection.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Characters as the user sees them, so a secret of surrogate pairs is not counted double.
qsizetype codePoints(const QString &text) {
    // Eight emoji outside the basic plane take 16 UTF-16 units but count as 8 here.
    return QStringView(text).toUcs4().size();
}

} // namespace

SubmitProxyForm::SubmitProxyForm(QObject *parent) : QObject(parent) {}

void SubmitProxyForm::setLink(const QString &text) {
    if (text == m_link)
        return;
    m_link = text;
    Q_EMIT linkChanged();
    // Runs after linkChanged, so a handler of that signal still sees the valid flag and link state
    // of the previous text.
    _onLinkChanged(m_link);
}

void SubmitProxyForm::setEmail(const QString &text) {
    if (text == m_email)
        return;
    m_email = text;
    Q_EMIT emailChanged();
}

void SubmitProxyForm::setTelegramId(const QString &text) {
    if (text == m_telegramId)
        return;
    m_telegramId = text;
    Q_EMIT telegramIdChanged();
}

void SubmitProxyForm::_onLinkChanged(const QString &text) {
    const bool nowValid = _parseLink(text).has_value();
    if (nowValid != m_valid) {
        m_valid = nowValid;
        Q_EMIT validChanged();
    }
    // Blank text never parses, so it is told apart here; otherwise an untouched field would be
    // marked invalid.
    const LinkState state =
        text.trimmed().isEmpty() ? LinkState::Empty : (nowValid ? LinkState::Valid : LinkState::Invalid);
    if (state != m_linkState) {
        m_linkState = state;
        Q_EMIT linkStateChanged();
    }
}

void SubmitProxyForm::setSending(bool sending) {
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT sendingChanged();
}

std::optional<ParsedProxyLink> SubmitProxyForm::_parseLink(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed);
    if (!url.isValid())
        return std::nullopt;
    const QUrlQuery query(url);
    const QString names[] = {u"server"_s, u"port"_s, u"secret"_s};
    for (const QString &name : names)
        if (!query.hasQueryItem(name))
            return std::nullopt;
    // Decoding comes before the checks, so they judge the same characters that are later sent.
    ParsedProxyLink link{query.queryItemValue(names[0], QUrl::FullyDecoded),
                         query.queryItemValue(names[1], QUrl::FullyDecoded),
                         query.queryItemValue(names[2], QUrl::FullyDecoded)};
    if (!_correctIP(link.server) && !_correctDomain(link.server))
        return std::nullopt;
    if (!_correctPort(link.port))
        return std::nullopt;
    if (codePoints(link.secret) < 8)
        return std::nullopt;
    return link;
}

bool SubmitProxyForm::_correctIP(const QString &server) {
    // Anchored at the very end too: a decoded "%0A" must not slip in before "$".
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        uR"((([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\.){3}([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5]))"_s));
    return pattern.match(server).hasMatch();
}

bool SubmitProxyForm::_correctDomain(const QString &server) {
    // A label is one character, or two end characters with up to 61 between them, which gives the
    // limit of 63. Hyphens are allowed only inside a label.
    static const QRegularExpression pattern(
        uR"((?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z0-9][a-z0-9-]{0,61}[a-z0-9])"_s,
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(server).hasMatch();
}

bool SubmitProxyForm::_correctPort(const QString &port) {
    // Plain ASCII digits only: no sign, no blanks, no leading zero, no other scripts' digits.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[1-9][0-9]{0,4}"_s));
    // The pattern admits at most five digits, so toInt() cannot overflow: "65536" and "99999" pass
    // the pattern and fail the comparison.
    return pattern.match(port).hasMatch() && port.toInt() <= 65535;
}

// The task starts running when called and goes on after its handle is dropped, so nothing has to
// await it.
void SubmitProxyForm::send() {
    _send();
}

QCoro::Task<> SubmitProxyForm::_send() {
    const std::optional<ParsedProxyLink> parsed = _parseLink(m_link);
    if (!parsed || m_sending)
        co_return;
    // The form may be deleted while the request is pending; after the co_await no member may be
    // touched until this pointer has been tested.
    QPointer<SubmitProxyForm> self(this);
    setSending(true);
    bool ok = false;
    try {
        // The secret goes before the port here, unlike the order in ParsedProxyLink.
        co_await httpConnection::con()->sendProxy(parsed->server, parsed->secret, parsed->port,
                                                  m_email.trimmed(), m_telegramId.trimmed());
        ok = true;
    } catch (...) {
        // Every failure reads the same to the user; the service's own text is not shown.
        logFailure(lcForms, "submitting a proxy");
    }
    if (!self)
        co_return;
    // Cleared before finished is emitted, so a handler of that signal can already send again.
    setSending(false);
    if (ok) {
        // Clearing the link also turns valid off and sets the link state to Empty.
        setLink(QString());
        setEmail(QString());
        setTelegramId(QString());
        Q_EMIT finished(true, u"proxy.success"_s);
    } else {
        Q_EMIT finished(false, u"proxy.error"_s);
    }
}

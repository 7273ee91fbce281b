/*
 * Holds the two input fields and runs one send at a time, reporting the outcome through signals.
 * The setters ignore equal values, so a two-way binding settles. Sending is a coroutine that
 * outlives the call which started it, and it checks that the form still exists before touching it
 * again.
 */
#include "controllers/feedback_form.h"

#include "client/api_exception.h"
#include "client/detached_task.h"
#include "client/http_connection.h"

#include <QPointer>

using namespace Qt::StringLiterals;

FeedbackForm::FeedbackForm(QObject *parent) : QObject(parent) {}

void FeedbackForm::setMessage(const QString &text) {
    if (text == m_message)
        return;
    m_message = text;
    Q_EMIT messageChanged();
    // Signalled only when the limit is crossed: going from 7 to 8 characters does, from 8 to 9
    // does not.
    const bool can = _canSend(m_message);
    if (can != m_canSend) {
        m_canSend = can;
        Q_EMIT canSendChanged();
    }
}

void FeedbackForm::setContact(const QString &text) {
    if (text == m_contact)
        return;
    m_contact = text;
    Q_EMIT contactChanged();
}

void FeedbackForm::setSending(bool sending) {
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT sendingChanged();
}

bool FeedbackForm::_canSend(const QString &message) {
    // Counted in characters as the user sees them, not UTF-16 units.
    return QStringView(message.trimmed()).toUcs4().size() >= minimumLength;
}

void FeedbackForm::send() {
    _send();
}

QCoro::Task<> FeedbackForm::_send() {
    if (!_canSend(m_message) || m_sending)
        co_return;
    QPointer<FeedbackForm> self(this);
    setSending(true);
    bool ok = false;
    try {
        co_await httpConnection::con()->sendFeedBack(m_message.trimmed(), m_contact.trimmed());
        ok = true;
    } catch (...) {
        // Every failure reads the same to the user.
        logFailure(lcForms, "sending feedback");
    }
    if (!self)
        co_return;
    setSending(false);
    if (ok) {
        // Clearing through the setter also turns canSend off, before finished goes out.
        setMessage(QString());
        setContact(QString());
        Q_EMIT finished(true, u"feedback.success"_s);
    } else {
        Q_EMIT finished(false, u"feedback.error"_s);
    }
}

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// State behind FeedbackScreen: a free-text message and an optional contact (an e-mail
// address or a Telegram user name) sent to the service. One instance per open screen.
//
// QML: bind the fields to `message` and `contact`; enable Send on `canSend`; show the
// progress dialog while `sending`; on `finished` show LocaleController.text(messageKey).
class FeedbackForm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(QString contact READ contact WRITE setContact NOTIFY contactChanged)
    // The trimmed message is at least minimumLength characters long.
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)

public:
    static constexpr qsizetype minimumLength = 8;

    explicit FeedbackForm(QObject *parent = nullptr);

    QString message() const { return m_message; }
    void setMessage(const QString &text);
    QString contact() const { return m_contact; }
    void setContact(const QString &text);
    bool canSend() const { return m_canSend; }
    bool sending() const { return m_sending; }

    static bool _canSend(const QString &message);

    // Sends the trimmed message and contact (nothing happens unless canSend, or while a
    // send runs).
    Q_INVOKABLE void send();
    // The same as an awaitable task; it ends quietly if the form is destroyed meanwhile.
    QCoro::Task<> _send();

Q_SIGNALS:
    void messageChanged();
    void contactChanged();
    void canSendChanged();
    void sendingChanged();
    // The outcome of a send: ok with "feedback.success" (both fields are cleared), or not ok
    // with "feedback.error" (both fields keep their text).
    void finished(bool ok, const QString &messageKey);

private:
    void setSending(bool sending);

    QString m_message;
    QString m_contact;
    bool m_canSend = false;
    bool m_sending = false;
};

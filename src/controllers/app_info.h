#pragma once

#include <QObject>
#include <QString>

// What the settings pages need to know about the application itself: its version, the
// invitation text, and the outbound links of the build, which are opened here and never
// handed to QML as text.
class AppInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString invitationText READ invitationText CONSTANT)
public:
    using QObject::QObject;

    static QString version();
    // The same in every interface language; the channel link ends it on its own line.
    static QString invitationText();

    // Each opens its link with the system's handler when one accepts it; otherwise nothing
    // happens and nothing is shown.
    Q_INVOKABLE static void openChannel();
    Q_INVOKABLE static void openPrivacyPolicy();
    Q_INVOKABLE static void openTelegramHelp();
    // A message's link: only web and Telegram links reach the system.
    Q_INVOKABLE static void openExternally(const QString &link);

    // Hands the invitation to the share sheet shown above `context`, or to the platform's
    // share facility when no sheet is listening. Not an activity entry.
    Q_INVOKABLE static void shareInvitation(QObject *context);
};

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <stdexcept>

// Raised by launchURL when the system cannot open a link.
class LaunchError : public std::runtime_error {
public:
    explicit LaunchError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The route of the in-app page that shows a link inside the application; its one argument
// is "link".
inline const QString webRoute = QStringLiteral("/Web");

// Asks the system to open `url` and completes with its answer; throws LaunchError
// ("Could not launch " + url) when no application would open it or the link is not one we
// hand to the system (LinkPolicy).
QCoro::Task<bool> launchURL(QString url);

// Opens a promotion's or message's link: `isInline` pushes the in-app web page with it,
// otherwise the system opens it (not awaited; a failure shows nothing). A link that may not
// be opened does neither. Returns at once.
void OpenBrowser(QObject *context, const QString &link, bool isInline);

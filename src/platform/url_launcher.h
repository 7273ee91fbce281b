#pragma once

#include <QCoroTask>
#include <QUrl>

// Opens links with the system's handler and tells beforehand whether one would.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // True when the system has an application that opens `url`.
    virtual QCoro::Task<bool> canLaunch(QUrl url) = 0;
    // Hands `url` to that application; true when the system accepted it.
    virtual QCoro::Task<bool> launch(QUrl url) = 0;
};

// Freedesktop systems: a scheme can be opened when a handler is registered for it
// (`xdg-mime query default x-scheme-handler/<scheme>` names one); web links also when a
// browser is configured ($BROWSER) or xdg-open exists. Opening goes through QDesktopServices
// and needs a QGuiApplication.
class DesktopUrlLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> canLaunch(QUrl url) override;
    QCoro::Task<bool> launch(QUrl url) override;

    // Upper bound for the handler query; a desktop that answers slower counts as "no handler".
    void setQueryTimeout(int ms) { m_queryTimeoutMs = ms; }

    // The desktop entry registered for `scheme`, or empty (no handler, no xdg-mime, too slow).
    static QCoro::Task<QString> handlerFor(QString scheme, int timeoutMs);

private:
    int m_queryTimeoutMs = 3000;
};

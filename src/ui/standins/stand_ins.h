#pragma once

// Temporary QML-facing stand-ins for controllers that are not in the tree yet. Each has
// the names the screens bind to; when the real controller lands, its QML singleton
// wrapper replaces the stand-in and the screens stay as they are.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Boot without discovery: names the next route at once from the onboarding flag.
class BootStandIn : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(BootController)
    QML_SINGLETON
    Q_PROPERTY(QString nextRoute READ nextRoute NOTIFY nextRouteChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(bool forceUpdate READ forceUpdate NOTIFY forceUpdateChanged)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY hasUpdateChanged)
public:
    using QObject::QObject;
    QString nextRoute() const { return m_nextRoute; }
    bool failed() const { return m_failed; }
    bool forceUpdate() const { return false; }
    bool hasUpdate() const { return false; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void continueOffline();

Q_SIGNALS:
    void nextRouteChanged();
    void failedChanged();
    void forceUpdateChanged();
    void hasUpdateChanged();

private:
    void finish();
    bool m_started = false;
    bool m_failed = false;
    QString m_nextRoute;
};

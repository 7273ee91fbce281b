#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

// The root navigator as seen from code that holds no screen: it asks the QML layer to replace
// the current route, push one or pop, through signals the root navigator connects to. Until a
// navigator has attached (and again after it is gone) every request does nothing and returns
// false, so boot code may run before the first window exists.
class Navigation : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasNavigator READ hasNavigator NOTIFY hasNavigatorChanged)
public:
    // The one the application and its QML layer share; tests may make their own.
    static Navigation *instance();
    explicit Navigation(QObject *parent = nullptr) : QObject(parent) {}

    bool hasNavigator() const { return !m_navigator.isNull(); }
    QObject *navigator() const { return m_navigator; }

    // Called by the root navigator once it exists; it detaches on its own when destroyed.
    Q_INVOKABLE void attach(QObject *navigator);
    Q_INVOKABLE void detach(QObject *navigator);

    Q_INVOKABLE bool replace(const QString &route);
    Q_INVOKABLE bool push(const QString &route, const QVariantMap &args = {});
    Q_INVOKABLE bool pop();

Q_SIGNALS:
    void hasNavigatorChanged();
    void replaceRequested(const QString &route);
    void pushRequested(const QString &route, const QVariantMap &args);
    void popRequested();

private:
    QPointer<QObject> m_navigator;
    QMetaObject::Connection m_destroyed;
};

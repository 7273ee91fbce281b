#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

// Follows the boot for the rest of the run, whatever screen is current: each route it
// names replaces the current screen, and a forced update opens the exit-only update
// dialog on top of everything. The splash installs it; it lives as long as the engine,
// so the splash being replaced does not end it.
//
// A damaged preference file that was moved aside at open is told once, in a dialog that
// names where it went, over whatever screen is current.
//
// The boot is any object with the properties nextRoute (text) and forceUpdate (bool) and
// their change signals, and optionally keptAsidePath (text) with acknowledgeKeptAside(),
// and storeProblem and storePath (texts) with one change signal, passed on to the splash.
class BootWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *boot READ boot NOTIFY bootChanged)
    Q_PROPERTY(QObject *dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QObject *keptAsideDialog READ keptAsideDialog NOTIFY keptAsideDialogChanged)
    // The boot's storeProblem and storePath (empty for a boot without them).
    Q_PROPERTY(QString storeProblem READ storeProblem NOTIFY storeChanged)
    Q_PROPERTY(QString storePath READ storePath NOTIFY storeChanged)
    // Whether the dialog's Exit ends the application (off only where the host must live on).
    Q_PROPERTY(bool quitOnExit READ quitOnExit WRITE setQuitOnExit NOTIFY quitOnExitChanged)
public:
    explicit BootWatch(QQmlEngine *engine, QObject *parent = nullptr);
    static BootWatch *create(QQmlEngine *engine, QJSEngine *) { return new BootWatch(engine); }

    QObject *boot() const { return m_boot; }
    QObject *dialog() const { return m_dialog; }
    QObject *keptAsideDialog() const { return m_keptAsideDialog; }
    QString storeProblem() const { return m_storeProblem; }
    QString storePath() const { return m_storePath; }
    bool quitOnExit() const { return m_quitOnExit; }
    void setQuitOnExit(bool quit);

    // Starts following `boot`; the update dialog opens over `dialogHost`. Following the
    // same boot again only moves the dialog host.
    Q_INVOKABLE void follow(QObject *boot, QQuickItem *dialogHost);

Q_SIGNALS:
    void bootChanged();
    void dialogChanged();
    void keptAsideDialogChanged();
    void storeChanged();
    void quitOnExitChanged();

private Q_SLOTS:
    void onNextRouteChanged();
    void onForceUpdateChanged();
    void onKeptAsidePathChanged();
    void onKeptAsideAcknowledged();
    void onStoreChanged();

private:
    void openUpdateDialog();
    QObject *createDialog(const char *qmlFile, const QVariantMap &properties);

    QQmlEngine *m_engine;
    QPointer<QObject> m_boot;
    QPointer<QQuickItem> m_host;
    QPointer<QObject> m_dialog;
    QPointer<QObject> m_keptAsideDialog;
    QString m_storeProblem;
    QString m_storePath;
    QList<QMetaObject::Connection> m_connections;
    bool m_quitOnExit = true;
};

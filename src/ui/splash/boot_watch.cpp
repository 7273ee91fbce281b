#include "boot_watch.h"

#include "base/navigation.h"

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>

BootWatch::BootWatch(QQmlEngine *engine, QObject *parent) : QObject(parent), m_engine(engine) {}

void BootWatch::setQuitOnExit(bool quit) {
    if (quit == m_quitOnExit)
        return;
    m_quitOnExit = quit;
    if (m_dialog)
        m_dialog->setProperty("quitOnExit", quit);
    Q_EMIT quitOnExitChanged();
}

void BootWatch::follow(QObject *boot, QQuickItem *dialogHost) {
    m_host = dialogHost;
    if (boot == m_boot)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_boot = boot;
    if (boot) {
        const QMetaObject *meta = boot->metaObject();
        const auto watch = [&](const char *property, const char *slot) {
            const QMetaProperty p = meta->property(meta->indexOfProperty(property));
            if (!p.isValid() || !p.hasNotifySignal()) {
                qWarning("BootWatch: the boot has no observable %s", property);
                return;
            }
            const QMetaMethod target = metaObject()->method(metaObject()->indexOfSlot(slot));
            m_connections << connect(boot, p.notifySignal(), this, target);
        };
        watch("nextRoute", "onNextRouteChanged()");
        watch("forceUpdate", "onForceUpdateChanged()");
    }
    Q_EMIT bootChanged();
}

void BootWatch::onNextRouteChanged() {
    if (!m_boot)
        return;
    const QString route = m_boot->property("nextRoute").toString();
    if (!route.isEmpty())
        Navigation::instance()->replace(route);
}

void BootWatch::onForceUpdateChanged() {
    if (m_boot && m_boot->property("forceUpdate").toBool())
        openUpdateDialog();
}

void BootWatch::openUpdateDialog() {
    if (!m_dialog) {
        if (!m_host || !m_engine)
            return;
        QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Ombrel/UpdateDialog.qml")));
        QObject *dialog = component.beginCreate(m_engine->rootContext());
        if (!dialog) {
            qWarning("BootWatch: %s", qPrintable(component.errorString()));
            return;
        }
        dialog->setParent(m_host);
        dialog->setProperty("parent", QVariant::fromValue(m_host.data()));
        dialog->setProperty("quitOnExit", m_quitOnExit);
        component.completeCreate();
        m_dialog = dialog;
        connect(dialog, &QObject::destroyed, this, &BootWatch::dialogChanged);
        Q_EMIT dialogChanged();
    }
    QMetaObject::invokeMethod(m_dialog, "open");
}

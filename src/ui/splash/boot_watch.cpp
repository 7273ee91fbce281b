/*
 * Connects a boot object, known only by its property names, to navigation and dialogs. follow()
 * hooks the change signals to the slots here, which read the current value back from the boot: a
 * route goes to Navigation, a forced update or a kept-aside path opens a dialog through
 * createDialog(), and store texts are copied for QML. Boot, host and dialogs are weak pointers, so
 * each is checked before use.
 */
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
    // The dialog receives this value only when it is created, so one that already exists must be
    // told.
    if (m_dialog)
        m_dialog->setProperty("quitOnExit", quit);
    Q_EMIT quitOnExitChanged();
}

void BootWatch::follow(QObject *boot, QQuickItem *dialogHost) {
    m_host = dialogHost;
    if (boot == m_boot)
        return;
    // Otherwise the previous boot would still change routes and open dialogs.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_boot = boot;
    if (boot) {
        const QMetaObject *meta = boot->metaObject();
        const auto watch = [&](const char *property, const char *slot, bool required) {
            const QMetaProperty p = meta->property(meta->indexOfProperty(property));
            // An unknown property gives index -1 and thus an invalid QMetaProperty. Optional ones
            // are skipped silently; required ones leave a warning.
            if (!p.isValid() || !p.hasNotifySignal()) {
                if (required)
                    qWarning("BootWatch: the boot has no observable %s", property);
                return;
            }
            const QMetaMethod target = metaObject()->method(metaObject()->indexOfSlot(slot));
            m_connections << connect(boot, p.notifySignal(), this, target);
        };
        watch("nextRoute", "onNextRouteChanged()", true);
        watch("forceUpdate", "onForceUpdateChanged()", true);
        watch("keptAsidePath", "onKeptAsidePathChanged()", false);
        watch("storeProblem", "onStoreChanged()", false);
    }
    Q_EMIT bootChanged();
    // The store texts and the kept-aside path may have been set before this call, so they are read
    // once now; routes and forced updates are handled when they change.
    onStoreChanged();
    onKeptAsidePathChanged();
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

QObject *BootWatch::createDialog(const char *qmlFile, const QVariantMap &properties) {
    if (!m_host || !m_engine)
        return nullptr;
    QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Ombrel/") + QLatin1String(qmlFile)));
    // Creation is split so that the properties below are in place before completeCreate() runs the
    // Component.onCompleted handlers.
    QObject *dialog = component.beginCreate(m_engine->rootContext());
    if (!dialog) {
        qWarning("BootWatch: %s", qPrintable(component.errorString()));
        return nullptr;
    }
    // The QObject parent ties the dialog's lifetime to the host; the property "parent" on the next
    // line is the visual one.
    dialog->setParent(m_host);
    dialog->setProperty("parent", QVariant::fromValue(m_host.data()));
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        dialog->setProperty(it.key().toUtf8().constData(), it.value());
    component.completeCreate();
    return dialog;
}

void BootWatch::openUpdateDialog() {
    if (!m_dialog) {
        QObject *dialog = createDialog("UpdateDialog.qml", {{QStringLiteral("quitOnExit"), m_quitOnExit}});
        if (!dialog)
            return;
        m_dialog = dialog;
        // The weak pointer is already null when destroyed() is emitted, so QML reads null on this
        // signal.
        connect(dialog, &QObject::destroyed, this, &BootWatch::dialogChanged);
        Q_EMIT dialogChanged();
    }
    QMetaObject::invokeMethod(m_dialog, "open");
}

void BootWatch::onKeptAsidePathChanged() {
    // A path that changes while the dialog exists opens no second one.
    if (!m_boot || m_keptAsideDialog)
        return;
    const QString path = m_boot->property("keptAsidePath").toString();
    if (path.isEmpty())
        return;
    QObject *dialog =
        createDialog("KeptAsideDialog.qml", {{QStringLiteral("path"), path},
                                             {QStringLiteral("boot"), QVariant::fromValue(m_boot.data())}});
    if (!dialog)
        return;
    m_keptAsideDialog = dialog;
    connect(dialog, &QObject::destroyed, this, &BootWatch::keptAsideDialogChanged);
    Q_EMIT keptAsideDialogChanged();
    QMetaObject::invokeMethod(dialog, "open");
}

void BootWatch::onKeptAsideAcknowledged() {
    if (m_boot)
        QMetaObject::invokeMethod(m_boot, "acknowledgeKeptAside");
}

void BootWatch::onStoreChanged() {
    const QString problem = m_boot ? m_boot->property("storeProblem").toString() : QString();
    const QString path = m_boot ? m_boot->property("storePath").toString() : QString();
    if (problem == m_storeProblem && path == m_storePath)
        return;
    m_storeProblem = problem;
    m_storePath = path;
    Q_EMIT storeChanged();
}

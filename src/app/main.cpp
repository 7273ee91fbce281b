#include "ads/image_cache.h"
#include "app/initial_binding.h"
#include "base/service_locator.h"
#include "controllers/boot_controller.h"
#include "platform/pref_store.h"
#include "platform/termination_signals.h"
#include "platform/window_geometry.h"
#include "self_test.h"
#include "ui_setup.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <exception>
#include <memory>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

// Off unless asked for (QT_LOGGING_RULES="ombrel.startup.info=true"): the milestones of a
// start, read by bench/startup.
Q_LOGGING_CATEGORY(lcStartup, "ombrel.startup", QtWarningMsg)

namespace {

// First frame, route named by the boot, and the shell interactive: its first frame after
// the router's transition ended, once the event loop is free again.
void traceStartup(QQuickWindow *window) {
    if (!window || !lcStartup().isInfoEnabled())
        return;
    const auto direct = static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [] { qCInfo(lcStartup, "startup: first frame"); },
        direct);
    if (auto *boot = BootController::to())
        QObject::connect(
            boot, &BootController::nextRouteChanged, window,
            [] { qCInfo(lcStartup, "startup: route named"); },
            static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::SingleShotConnection));
    auto *router = window->findChild<QObject *>(QStringLiteral("router"));
    if (!router)
        return;
    auto frames = std::make_shared<QMetaObject::Connection>();
    *frames = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [router, frames] {
            auto *screen = router->property("currentItem").value<QObject *>();
            if (!screen || screen->objectName() != QLatin1String("shell") ||
                router->property("busy").toBool())
                return;
            QObject::disconnect(*frames);
            QTimer::singleShot(0, [] { qCInfo(lcStartup, "startup: shell interactive"); });
        },
        Qt::QueuedConnection);
}

int run(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ombrel"));
    QGuiApplication::setOrganizationName(QStringLiteral("Ombrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ombrel"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/ombrel_logo.png")));
    // Before anything can be pending: a logout or Ctrl+C then saves like closing the window.
    TerminationSignals::install();
    const bool selfTest = app.arguments().contains(QStringLiteral("--self-test"));

    StorageManager::init();
    OmbrelUi::chooseRenderer();
    OmbrelUi::setUp();
    InitialBinding::dependencies();

    int rc = 0;
    {
        ImageCacheFactory imageCache; // outlives the engine, which does not own it
        QQmlApplicationEngine engine;
        engine.setNetworkAccessManagerFactory(&imageCache);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        if (selfTest) {
            rc = OmbrelUi::runSelfTest(engine);
        } else {
            engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Ombrel/Main.qml")));
            if (engine.rootObjects().isEmpty())
                return 1;
            // Before the event loop runs, so the window first appears where it was left.
            WindowGeometry geometry(qobject_cast<QWindow *>(engine.rootObjects().first()));
            traceStartup(qobject_cast<QQuickWindow *>(engine.rootObjects().first()));
            rc = app.exec();
        }
    }
    ServiceLocator::reset();
    StorageManager::shutdown();
    return rc;
}

} // namespace

int main(int argc, char *argv[]) {
    // An exception nothing caught ends the program with a line that says so, not an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ombrel: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "ombrel: unexpected failure\n");
    }
    return 1;
}

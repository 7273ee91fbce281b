#include "ads/image_cache.h"
#include "app/initial_binding.h"
#include "base/service_locator.h"
#include "platform/pref_store.h"
#include "platform/termination_signals.h"
#include "platform/window_geometry.h"
#include "self_test.h"
#include "ui_setup.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ombrel"));
    QGuiApplication::setOrganizationName(QStringLiteral("Ombrel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ombrel"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/ombrel_logo.png")));
    // Before anything can be pending: a logout or Ctrl+C then saves like closing the window.
    TerminationSignals::install();
    const bool selfTest = app.arguments().contains(QStringLiteral("--self-test"));

    StorageManager::init();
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
            rc = app.exec();
        }
    }
    ServiceLocator::reset();
    StorageManager::shutdown();
    return rc;
}

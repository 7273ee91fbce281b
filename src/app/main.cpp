#include "ads/image_cache.h"
#include "app/initial_binding.h"
#include "app/service_locator.h"
#include "platform/pref_store.h"
#include "platform/termination_signals.h"
#include "self_test.h"
#include "ui_setup.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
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
            rc = app.exec();
        }
    }
    ServiceLocator::reset();
    StorageManager::shutdown();
    return rc;
}

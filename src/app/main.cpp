#include "platform/pref_store.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ombrel"));
    StorageManager::init();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Ombrel/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    const int rc = app.exec();
    StorageManager::shutdown();
    return rc;
}

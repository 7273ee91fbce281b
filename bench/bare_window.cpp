// The yardstick of the startup and whole-process figures: a bare Qt Quick window with
// nothing of Ombrel in it, a plain list of `--rows` text rows (1,000 by default). It
// reports its start the way Ombrel does (logging category "ombrel.startup"), so both are
// read by the same code.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

Q_LOGGING_CATEGORY(lcStartup, "ombrel.startup", QtWarningMsg)

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QCommandLineParser options;
    options.addOption({QStringLiteral("rows"), QStringLiteral("Rows in the list."), QStringLiteral("n"),
                       QStringLiteral("1000")});
    options.addHelpOption();
    options.process(app);

    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("rows"), options.value(QStringLiteral("rows")).toInt()}});
    engine.loadData(R"(
import QtQuick
Window {
    id: window
    property int rows: 0
    width: 420
    height: 860
    visible: true
    title: "Bare window"
    ListView {
        objectName: "list"
        anchors.fill: parent
        model: window.rows
        delegate: Text {
            required property int index
            width: ListView.view.width
            height: 48
            leftPadding: 16
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 15
            text: "Row " + (index + 1)
        }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (window && lcStartup().isInfoEnabled()) {
        // The window is its own shell: interactive once the first frame is out and the
        // event loop is free again.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [] { qCInfo(lcStartup, "startup: first frame"); },
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [] { QTimer::singleShot(0, [] { qCInfo(lcStartup, "startup: shell interactive"); }); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    return app.exec();
}

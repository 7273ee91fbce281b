/*
 * Drives the real window through its screens and turns whatever Qt logs on the way into an exit
 * code. A message handler collects warnings and worse in g_problems while runSelfTest() opens
 * routes and tabs, calling settle() after each step so that late QML errors arrive before the next
 * one.
 */
#include "self_test.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace {

QStringList g_problems;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Warnings, critical and fatal messages count as problems; everything is still passed on to
    // the earlier handler.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_problems << message;
    if (g_previous)
        g_previous(type, context, message);
}

// Runs the event loop until the window has shown a frame (or a second has passed).
void settle(QQuickWindow *window) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    // Without this limit, a window that never swaps a frame would block the loop for good.
    guard.start(1000);
    window->requestUpdate();
    loop.exec();
    // Let transitions finish so the previous screen is gone.
    QEventLoop pause;
    QTimer::singleShot(300, &pause, &QEventLoop::quit);
    pause.exec();
}

} // namespace

namespace OmbrelUi {

int runSelfTest(QQmlApplicationEngine &engine) {
    g_previous = qInstallMessageHandler(collect);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Ombrel/Main.qml")));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "self-test: the window did not load\n");
        qInstallMessageHandler(g_previous);
        return 1;
    }
    settle(window);
    for (const char *route : {"/", "/Onboarding", "/HomeScreen"}) {
        QVariant ok;
        // QML functions take and return QVariant. If the call itself fails, ok stays invalid and
        // reads as false, so the route is reported.
        QMetaObject::invokeMethod(window, "navigate", Q_RETURN_ARG(QVariant, ok),
                                  Q_ARG(QVariant, QString::fromLatin1(route)));
        if (!ok.toBool())
            g_problems << QStringLiteral("route %1 did not open").arg(QString::fromLatin1(route));
        settle(window);
    }
    // Every tab of the shell once.
    auto *screen = qvariant_cast<QQuickItem *>(window->property("currentScreen"));
    // An untyped QML function go(index) appears in the meta-object under this signature.
    if (!screen || screen->metaObject()->indexOfMethod("go(QVariant)") < 0) {
        g_problems << QStringLiteral("the home screen is not current");
    } else {
        for (int i = 0; i < 5; ++i) {
            QMetaObject::invokeMethod(screen, "go", Q_ARG(QVariant, i));
            settle(window);
        }
    }
    qInstallMessageHandler(g_previous);
    for (const QString &p : std::as_const(g_problems))
        std::fprintf(stderr, "self-test: %s\n", qPrintable(p));
    std::fprintf(stderr, "self-test: %s\n", g_problems.isEmpty() ? "ok" : "FAILED");
    return g_problems.isEmpty() ? 0 : 1;
}

} // namespace OmbrelUi

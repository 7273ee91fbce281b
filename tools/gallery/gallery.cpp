// Renders the screens and brand widgets offscreen, in light and dark and in English and
// Persian, to PNG files: ombrel-gallery <output folder>
#include "app/initial_binding.h"
#include "base/service_locator.h"
#include "controllers/boot_controller.h"
#include "controllers/locale_controller.h"
#include "controllers/news_controller.h"
#include "controllers/theme_controller.h"
#include "ui_setup.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

// In a static build a QML module is linked and registered only if its plugin is referenced.
// Without these two lines the linker could drop them and the imports in the scenes would fail.
Q_IMPORT_QML_PLUGIN(OmbrelPlugin)
Q_IMPORT_QML_PLUGIN(Ombrel_SamplesPlugin)

namespace {

// One picture to take, described by QML source. The pointers are not owned, so they must refer to
// literals or to storage that lives as long as the program.
struct Scene {
    const char *name;
    int width;
    int height;
    int settleMs; // long enough for the animations that matter to come to rest
    // One or more QML items that wrap() places inside its root rectangle, so "parent" in them
    // means that rectangle.
    const char *body;
};

// QML source of a boot object whose functions do nothing and whose nextRoute stays empty, so the
// splash screen keeps the chosen state, loading or failed, while its picture is taken.
const char *fakeBoot(bool failed) {
    return failed
               ? "QtObject { property string nextRoute: \"\"; property bool failed: true; property bool "
                 "forceUpdate: false; function start() {} function retry() {} function continueOffline() {} }"
               : "QtObject { property string nextRoute: \"\"; property bool failed: false; property bool "
                 "forceUpdate: false; function start() {} function retry() {} function continueOffline() {} "
                 "}";
}

// Called once for each pair of theme and language. The list is built anew each time, but the texts
// it points to are shared.
QList<Scene> scenes() {
    // Static because the Scene keeps only the constData() pointer; a local array would be gone
    // when the list is returned.
    static const QByteArray loading =
        QByteArray("SplashScreen { anchors.fill: parent; watchHost: parent; boot: ") + fakeBoot(false) + " }";
    static const QByteArray failed =
        QByteArray("SplashScreen { anchors.fill: parent; watchHost: parent; boot: ") + fakeBoot(true) + " }";
    // Items in a body are stacked in order, so a dialog, sheet or snack bar comes after the screen
    // it covers. Scenes with slower animations have longer settle times, such as 1100 ms for the
    // mood faces against 200 ms for the sparklines.
    return {
        {"splash-loading", 420, 860, 300, loading.constData()},
        {"splash-failed", 420, 860, 300, failed.constData()},
        {"onboarding-1", 420, 860, 300, "OnboardingScreen { anchors.fill: parent }"},
        {"onboarding-2", 420, 860, 300,
         "OnboardingScreen { anchors.fill: parent; Component.onCompleted: showPage(1) }"},
        {"onboarding-3", 420, 860, 300,
         "OnboardingScreen { anchors.fill: parent; Component.onCompleted: showPage(2) }"},
        {"shell", 420, 860, 300, "OmbrelShell { anchors.fill: parent }"},
        {"shell-wide", 1100, 700, 300, "OmbrelShell { anchors.fill: parent; currentIndex: 2 }"},
        {"update-dialog", 420, 860, 500,
         "OmbrelShell { anchors.fill: parent }\n"
         "UpdateDialog { quitOnExit: false; Component.onCompleted: open() }"},
        {"navbar", 420, 200, 300,
         "Column { width: parent.width; spacing: 12\n"
         "  NavBar { width: parent.width; currentIndex: 0; unread: 3 }\n"
         "  NavBar { width: parent.width; currentIndex: 3; unread: 3 } }"},
        {"mood-faces", 420, 170, 1100,
         "Row { anchors.centerIn: parent; spacing: 24\n"
         "  Repeater { model: [0, 50, 100, 120]; OmbrelMoodFace { required property int modelData; percent: "
         "modelData } } }"},
        {"mood-labels", 420, 170, 1100,
         "Row { anchors.centerIn: parent; spacing: 12\n"
         "  Repeater { model: [14, 15, 40, 65, 90]; OmbrelMoodFace { size: 64; required property int "
         "modelData; "
         "percent: modelData } } }"},
        {"face-painter", 420, 170, 200,
         "Row { anchors.centerIn: parent; spacing: 24\n"
         "  Repeater { model: [0, 0.5, 1]; FacePainter { required property real modelData; width: 82; "
         "height: 82; "
         "bleed: 4; mood: modelData; lightTheme: !Theme.dark } } }"},
        {"sparklines", 420, 150, 200,
         "Column { x: 16; y: 16; spacing: 14\n"
         "  OmbrelSparkline { samples: [80, 140, 250, 320, 575, 738, 900, 901, -1, 60, null, 200] }\n"
         "  OmbrelSparkline { samples: [-1] }\n"
         "  OmbrelSparkline { samples: Array.from({length: 24}, (_, i) => i % 5 === 4 ? -1 : 100 + i * 40) "
         "}\n"
         "  OmbrelSparkline { samples: [] }\n"
         "  Text { text: 'empty above'; color: Theme.secondaryText; font.pixelSize: 11 } }"},
        {"loaders", 420, 240, 400,
         "Row { anchors.centerIn: parent; spacing: 40\n"
         "  OmbrelLoader { size: 64 }\n"
         "  OmbrelLoader { size: 104; label: Tr.t('loader.finding') } }"},
        {"widgets", 420, 860, 300,
         "Column { x: 16; y: 16; width: parent.width - 32; spacing: 16\n"
         "  SectionHeader { width: parent.width; text: Tr.t('more.appearance') }\n"
         "  Row { spacing: 16\n"
         "    OmbrelMark { size: 34 } OmbrelMark { size: 64 } OmbrelMark { size: 96 }\n"
         "    XrayGlyph { size: 24; color: Theme.onSurface } XrayGlyph { size: 48; color: Theme.primary } }\n"
         "  OmbrelCard { width: parent.width; tappable: true\n"
         "    Column { width: parent.width; spacing: 6\n"
         "      OmbrelText { textStyle: 'titleMedium'; text: Tr.t('message.title') }\n"
         "      OmbrelText { width: parent.width; textStyle: 'bodyMedium'; text: Tr.t('message.empty.body') "
         "} } }\n"
         "  OmbrelStateView { width: parent.width; height: 300; iconName: 'forum'; title: "
         "Tr.t('message.empty.title'); message: Tr.t('message.empty.body'); actionLabel: Tr.t('boot.retry') "
         "} }"},
        {"components", 420, 860, 300,
         "Column { width: parent.width; spacing: 14\n"
         "  OmbrelAppBar { width: parent.width; title: Tr.t('more.about'); showBack: true }\n"
         "  Column { x: 16; width: parent.width - 32; spacing: 14\n"
         "    FilledButton { width: parent.width; text: Tr.t('common.continue') }\n"
         "    FilledButton { width: parent.width; text: Tr.t('boot.retry'); iconName: 'refresh' }\n"
         "    Row { spacing: 12\n"
         "      OutlinedButton { text: Tr.t('common.cancel') } TextButton { text: Tr.t('common.skip') } }\n"
         "    Flow { width: parent.width; spacing: 8\n"
         "      OmbrelChip { text: Tr.t('sort.score'); checkable: true; checked: true }\n"
         "      OmbrelChip { text: Tr.t('sort.ping'); checkable: true }\n"
         "      OmbrelChip { text: Tr.t('sort.time'); checkable: true } }\n"
         "    OmbrelSwitch { width: parent.width; text: Tr.t('more.pushNotification'); checked: true }\n"
         "    OmbrelSwitch { width: parent.width; text: Tr.t('more.pushNotification'); checked: false }\n"
         "    OmbrelTextField { width: parent.width; label: Tr.t('proxy.linkLabel'); hint: "
         "Tr.t('proxy.linkHint') }\n"
         "    OmbrelTextField { width: parent.width; label: Tr.t('proxy.emailLabel'); text: 'me@example.org' "
         "}\n"
         "    OmbrelDivider { width: parent.width } } }\n"
         "OmbrelSnackBar { bottomMargin: 16; Component.onCompleted: show(Tr.t('card.copied')) }"},
        {"bottom-sheet", 420, 860, 500,
         "OmbrelShell { anchors.fill: parent }\n"
         "OmbrelBottomSheet { Component.onCompleted: open()\n"
         "  OmbrelText { textStyle: 'titleLarge'; text: Tr.t('lang.title'); width: parent.width }\n"
         "  OmbrelText { textStyle: 'bodyMedium'; text: Tr.t('card.tgNotFound.body'); width: parent.width } "
         "}"},
    };
}

// Completes a scene body to a full QML document, with the page colour behind it and mirroring that
// follows the current language. The root has no size of its own: render() gives it the scene's
// size.
QByteArray wrap(const char *body) {
    return QByteArray("import QtQuick\nimport QtQuick.Controls\nimport Ombrel\n"
                      "Rectangle { id: sceneRoot; color: Theme.pageBackground\n"
                      "  LayoutMirroring.enabled: Tr.rtl; LayoutMirroring.childrenInherit: true\n") +
           body + "\n}\n";
}

// The size a scene file gives its root item ("width: N" / "height: N" at the root's indent).
QSize sceneSize(const QFileInfo &file) {
    QFile f(file.absoluteFilePath());
    // A file that cannot be opened is treated as empty text, so both dimensions take their
    // fallbacks, 420 by 860.
    const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    const auto value = [&text](const char *name, int fallback) {
        // Exactly four spaces are matched at the start of a line, so deeper items, indented
        // further, are ignored. "    width: 390" yields 390, while "    width: parent.width" has
        // no digits to match and yields the fallback. The first match in the file wins.
        const QRegularExpression re(QStringLiteral("^    %1:\\s*(\\d+)").arg(QLatin1String(name)),
                                    QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(text);
        return m.hasMatch() ? m.captured(1).toInt() : fallback;
    };
    return QSize(value("width", 420), value("height", 860));
}

// Spins an event loop rather than sleeping, because timers, animations and repaints advance only
// while events are processed.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Renders one scene: a component whose root item is shown in a window of the given size
// (or, without one, of the root item's own size).
bool render(QQmlEngine &engine, QQmlComponent &component, const QString &name, QSize size, int settleMs,
            const QString &path) {
    // Syntax errors and unknown types show up here, before anything is created. The scene is
    // reported and the caller goes on with the next.
    if (component.isError()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(component.errorString()));
        return false;
    }
    QQuickWindow window;
    // Creation is split in two so that the item has its window and size before completeCreate()
    // runs the Component.onCompleted handlers. Scenes call open(), show() or showPage() there, and
    // those would otherwise run in an item without a window.
    QObject *object = component.beginCreate(engine.rootContext());
    // Null both when creation failed and when the root object is not a visual item; deleting a
    // null object below is harmless.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(component.errorString()));
        delete object;
        return false;
    }
    // Sets only the visual parent. The object still belongs to this function, which deletes it
    // after the grab.
    item->setParentItem(window.contentItem());
    // QSize counts as empty when either side is zero or less. The item's own size is then rounded,
    // with at least one pixel each way so that there is something to grab.
    if (size.isEmpty())
        size = QSize(qMax(1, qRound(item->width())), qMax(1, qRound(item->height())));
    window.resize(size);
    item->setSize(size);
    // Ends what beginCreate() started: remaining bindings are settled and the completion handlers
    // run, now at the final size.
    component.completeCreate();
    window.show();
    // Lets the window be shown and process its first events before the pointer is moved away.
    wait(50);
    // Park the pointer outside, so nothing renders in its hovered state.
    QMouseEvent away(QEvent::MouseMove, QPointF(-50, -50), QPointF(-50, -50), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &away);
    // The scene's animations run during this time; a value too short would catch them halfway.
    wait(settleMs);
    // The image holds its own pixels, so it stays valid after the item is deleted.
    const QImage image = window.grabWindow();
    // Deleted while the window still exists, since the window is a local destroyed only on return.
    delete object;
    // The format follows from the .png suffix. A failed save returns false and counts as a failed
    // scene.
    return image.save(path);
}

} // namespace

int main(int argc, char *argv[]) {
    // The platform plugin is chosen when QGuiApplication is constructed, so the variable must be
    // set before that. A value from the environment is kept, which allows the scenes to be watched
    // on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Software rendering needs no graphics driver, so it also works on a machine without a
    // display. The choice must be made before the first window is created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // Without an argument the pictures go to a folder named "gallery" under the current directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir().mkpath(out);

    OmbrelUi::setUp();
    // No preference store: theme and language switches here are never saved.
    // Every controller the screens look up; the boot is never started (the splash scenes
    // bring their own).
    InitialBinding::dependencies();

    QQmlEngine engine;
    // Makes the engine look for modules among the compiled-in resources, where the scenes' "import
    // Ombrel" is resolved.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

    // Listed once and sorted by name, so each of the four passes renders the same files in the
    // same order.
    const QFileInfoList sceneFiles = QDir(QStringLiteral(OMBREL_GALLERY_SCENES))
                                         .entryInfoList({QStringLiteral("*.qml")}, QDir::Files, QDir::Name);

    // A failed scene is only counted, so one broken screen does not keep the others from being
    // rendered.
    int failures = 0;
    int written = 0;
    // Two themes times two languages gives four pictures of each scene.
    for (const char *theme : {"Light", "Dark"}) {
        // Theme and language are switched before the components are created, so each scene starts
        // in its final look instead of being caught in a change.
        ThemeController::to()->setTheme(QString::fromLatin1(theme));
        for (const char *language : {"en", "fa"}) {
            LocaleController::to()->setLocale(QString::fromLatin1(language));
            for (const Scene &scene : scenes()) {
                // For example "navbar-dark-fa.png": scene, theme in lower case, language. Scene
                // names must be unique, also among the scene files, or a later picture overwrites
                // an earlier one.
                const QString path =
                    QStringLiteral("%1/%2-%3-%4.png")
                        .arg(out, QString::fromLatin1(scene.name), QString::fromLatin1(theme).toLower(),
                             QString::fromLatin1(language));
                QQmlComponent component(&engine);
                // Compiled from memory. The URL names no real file; it labels error messages and
                // is the base for relative paths.
                component.setData(
                    wrap(scene.body),
                    QUrl(QStringLiteral("qrc:/gallery/%1.qml").arg(QString::fromLatin1(scene.name))));
                if (render(engine, component, QString::fromLatin1(scene.name),
                           QSize(scene.width, scene.height), scene.settleMs, path))
                    ++written;
                else
                    ++failures;
            }
            // Scenes kept as files beside the gallery, each a root item of its own size.
            for (const QFileInfo &file : sceneFiles) {
                // completeBaseName() drops only the last suffix, so "card.long.qml" keeps the name
                // "card.long".
                const QString path =
                    QStringLiteral("%1/%2-%3-%4.png")
                        .arg(out, file.completeBaseName(), QString::fromLatin1(theme).toLower(),
                             QString::fromLatin1(language));
                // Loaded inside a page-coloured frame that mirrors for right-to-left languages,
                // as the window's navigator does in the app.
                QQmlComponent component(&engine);
                // The frame takes its size from the loaded item and falls back to 420 by 860 while
                // there is none. toEncoded() percent-encodes spaces and quotes, so an unusual path
                // cannot end the QML string early. The frame's own URL lies beside the scene file,
                // so relative paths resolve in that folder.
                component.setData(
                    QByteArray("import QtQuick\nimport Ombrel\n"
                               "Rectangle { color: Theme.pageBackground\n"
                               "  width: scene.item ? scene.item.width : 420\n"
                               "  height: scene.item ? scene.item.height : 860\n"
                               "  LayoutMirroring.enabled: Tr.rtl; LayoutMirroring.childrenInherit: true\n"
                               "  Loader { id: scene; source: \"") +
                        QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded() + "\" }\n}\n",
                    QUrl::fromLocalFile(file.absoluteFilePath() + QStringLiteral(".frame.qml")));
                // The size is read from the file's text because the window is sized before
                // creation completes. Every scene file gets the same 500 ms to settle.
                if (render(engine, component, file.completeBaseName(), sceneSize(file), 500, path))
                    ++written;
                else
                    ++failures;
            }
        }
    }
    std::printf("gallery: %d images in %s\n", written, qPrintable(QDir(out).absolutePath()));
    // Done explicitly while the application object still exists, instead of leaving it to the end
    // of the process.
    ServiceLocator::reset();
    // Any failed scene makes the exit status 1, even though the other pictures were written.
    return failures ? 1 : 0;
}

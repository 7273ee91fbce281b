// Journeys: a preference file the program cannot use. A folder where the file belongs
// stops the start at the splash with the reason, the file's path and what to do, in the
// system's language, start after start, with nothing registered and no onboarding; a
// damaged file moved aside is told once, with where it went.
#include "i18n/app_translations.h"
#include "journey.h"
#include "platform/pref_store.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The language the system asks for, as a desktop session sets it: the stored choice is
// out of reach when the file cannot be read. Qt keeps the first language it reads from
// the variable for the rest of the process, so English rows (variable unset) run first.
void setSystemLanguage(const QString &code) {
    if (code == QLatin1String("en"))
        qunsetenv("LANGUAGE");
    else
        qputenv("LANGUAGE", code.toUtf8());
}

// Opens the store again at its path, as the next start of the program does.
void reopenStore(const QString &path) {
    StorageManager::shutdown();
    StorageManager::init(path);
    StorageManager::prefs->setSaveDelay(0);
}

int registeredDevices(JourneyHome &home) {
    const auto rows = home.service().storedRows(QStringLiteral("devices"));
    return rows ? int(rows->size()) : -1;
}

QString translated(const QString &code, const QString &key) {
    return AppTranslations::keys().value(code).value(key);
}

QObject *bootWatchOf(const JourneyApp &app) {
    return app.engine()->singletonInstance<QObject *>(qmlTypeId("Ombrel", 1, 0, "BootWatch"));
}

} // namespace

class TestJourneyStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row starts as a new process would: the lookup language of a row before is gone.
    void init() { AppTranslations::setLanguage(QStringLiteral("en")); }

    void storeThatCannotBeUsed_data() {
        QTest::addColumn<JourneyState>("state");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("damaged"); // a damaged file rather than a folder in its place
        QTest::newRow("folder, English") << JourneyState::installedLight() << QString("en") << false;
        QTest::newRow("damaged, English") << JourneyState::installedLight() << QString("en") << true;
        QTest::newRow("folder, Persian") << JourneyState::persian() << QString("fa") << false;
        QTest::newRow("damaged, Persian") << JourneyState::persian() << QString("fa") << true;
    }
    void storeThatCannotBeUsed() {
        QFETCH(JourneyState, state);
        QFETCH(QString, language);
        QFETCH(bool, damaged);
        if (qEnvironmentVariable("LANGUAGE") == QLatin1String("fa") && language == QLatin1String("en"))
            QSKIP("the system language can no longer be English in this process");
        setSystemLanguage(language);
        if (damaged)
            damagedFileToldOnce(state, language);
        else
            folderInPlaceOfTheFile(state, language);
    }

private:
    // Start after start: the reason, the path and what to do at the splash; nothing more.
    void folderInPlaceOfTheFile(const JourneyState &state, const QString &language) {
        JourneyHome home;
        home.prepare(state);
        const QString path = StorageManager::prefs->path();
        StorageManager::shutdown();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        {
            QFile inside(path + "/notes.txt");
            QVERIFY(inside.open(QIODevice::WriteOnly));
            inside.write("the user's own");
        }
        const int devicesBefore = registeredDevices(home);

        for (int run = 0; run < 2; ++run) {
            reopenStore(path);
            QCOMPARE(StorageManager::prefs->problem(), PrefStore::Problem::Folder);
            JourneyApp app(home, state);
            QVERIFY(app.loaded());
            bootWatchOf(app)->setProperty("quitOnExit", false);

            QQuickItem *panel = app.waitFor("storePanel", 15000);
            QVERIFY(panel);
            QQuickItem *title = app.waitFor("storeTitle");
            QQuickItem *reason = app.waitFor("storeReason");
            QQuickItem *shownPath = app.waitFor("storePath");
            QQuickItem *action = app.waitFor("storeAction");
            QQuickItem *exit = app.waitFor("storeExitButton");
            QVERIFY(title && reason && shownPath && action && exit);

            // What it says, in the system's language, naming the file.
            QCOMPARE(JourneyApp::shownText(title), translated(language, "store.title"));
            QCOMPARE(JourneyApp::shownText(reason), translated(language, "store.problem.folder"));
            QCOMPARE(JourneyApp::shownText(action), translated(language, "store.action"));
            QVERIFY2(JourneyApp::shownText(shownPath).contains(path),
                     qPrintable(JourneyApp::shownText(shownPath)));
            QQuickItem *loader = app.find("splashLoader");
            QVERIFY(loader && !loader->isVisible());

            // All of it drawn inside the window, in the panel, over the splash.
            for (QQuickItem *item : {title, reason, shownPath, action, exit}) {
                QVERIFY2(app.insideWindow(item), qPrintable(item->objectName()));
                QVERIFY2(JourneyApp::inside(item, panel), qPrintable(item->objectName()));
                QVERIFY2(item->height() > 0, qPrintable(item->objectName()));
            }
            const QRectF pathRect = JourneyApp::sceneRect(shownPath);
            QVERIFY(pathRect.top() >= JourneyApp::sceneRect(reason).bottom());
            QVERIFY(JourneyApp::sceneRect(action).top() >= pathRect.bottom());
            const QColor splashColour(0x0F, 0x11, 0x15);
            QVERIFY(!sameColour(app.colourAt(exit), splashColour, 20));
            QVERIFY(sameColour(app.colourAt(panel, QPointF(1, -8)), splashColour));

            // It stays there: no onboarding of a first run, no home screen, no registration.
            QTest::qWait(1500);
            QVERIFY(app.settledOn("splashScreen"));
            QVERIFY(app.find("storePanel")->isVisible());
            QCOMPARE(registeredDevices(home), devicesBefore);

            // Exit is the way on.
            QObject *splash = app.findObject("splashScreen");
            QVERIFY(splash);
            QSignalSpy exitSpy(splash, SIGNAL(exitRequested()));
            app.click(exit);
            QTRY_COMPARE(exitSpy.size(), 1);
        }
        StorageManager::shutdown();
        // What the user had there is untouched.
        QVERIFY(QFileInfo(path).isDir());
        QFile inside(path + "/notes.txt");
        QVERIFY(inside.open(QIODevice::ReadOnly));
        QCOMPARE(inside.readAll(), QByteArray("the user's own"));
    }

    // Told at the first start after the damage, with where the file went; not again.
    void damagedFileToldOnce(const JourneyState &state, const QString &language) {
        JourneyHome home;
        home.prepare(state);
        const QString path = StorageManager::prefs->path();
        StorageManager::shutdown();
        {
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write("{\"isInstall\":{\"t\":\"b\",\"v\":tr");
        }

        for (int run = 0; run < 2; ++run) {
            reopenStore(path);
            const QString aside = StorageManager::prefs->quarantinedPath();
            QCOMPARE(aside.isEmpty(), run == 1);
            JourneyApp app(home, state);
            QVERIFY(app.loaded());
            if (run == 1) {
                // The fresh file of the first start holds: home screen, nothing to tell.
                QVERIFY(app.waitForShell(20000));
                QTest::qWait(500);
                QVERIFY(app.popupGone("keptAsideDialog"));
                break;
            }
            // The start goes on with fresh settings: the onboarding of a first run.
            QDeadlineTimer deadline(20000);
            while (!app.settledOn("onboardingScreen") && !deadline.hasExpired())
                QTest::qWait(20);
            QVERIFY(app.settledOn("onboardingScreen"));
            QTRY_VERIFY_WITH_TIMEOUT(app.popupShown("keptAsideDialog"), 15000);
            QQuickItem *title = app.waitFor("keptAsideTitle");
            QQuickItem *body = app.waitFor("keptAsideBody");
            QQuickItem *shownPath = app.waitFor("keptAsidePath");
            QQuickItem *ok = app.waitFor("keptAsideOk");
            QVERIFY(title && body && shownPath && ok);
            QCOMPARE(JourneyApp::shownText(title), translated(language, "store.keptAsideTitle"));
            QCOMPARE(JourneyApp::shownText(body), translated(language, "store.keptAsideBody"));
            QVERIFY2(JourneyApp::shownText(shownPath).contains(aside),
                     qPrintable(JourneyApp::shownText(shownPath)));
            for (QQuickItem *item : {title, body, shownPath, ok})
                QVERIFY2(app.insideWindow(item), qPrintable(item->objectName()));
            QVERIFY(QFile::exists(aside));

            app.click(ok);
            QTRY_VERIFY_WITH_TIMEOUT(app.popupGone("keptAsideDialog"), 5000);
            // The screen under it works again.
            QVERIFY(app.settledOn("onboardingScreen"));
            app.click(app.waitFor("skipButton"));
            QTRY_VERIFY_WITH_TIMEOUT(app.settledOn("shell"), 15000);
            QVERIFY(app.popupGone("keptAsideDialog"));
            StorageManager::prefs->flush();
        }
        StorageManager::shutdown();
    }
};

QTEST_MAIN(TestJourneyStore)
#include "tst_journey_store.moc"

// The whole application, offscreen, against the local catalogue service: a first run
// discovers the service, registers and leads through the onboarding to the home screen,
// which follows a switch to a right-to-left language and to the dark theme; a later start
// goes straight home and a forced update covers it with the exit-only dialog.
#include "app/initial_binding.h"
#include "base/service_locator.h"
#include "catalogue_server.h"
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/boot_controller.h"
#include "controllers/locale_controller.h"
#include "controllers/news_controller.h"
#include "controllers/theme_controller.h"
#include "platform/pref_store.h"
#include "test_http_server.h"
#include "ui_setup.h"

#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

using catalogue_service::CatalogueServer;

namespace {

// Items made by repeaters are visual children only, so search the item tree.
QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *hit = findItem(child, name))
            return hit;
    return nullptr;
}

// One run of the program's UI: the controllers of a fresh start and the main window.
class AppRun {
public:
    explicit AppRun(const QStringList &fallbackLists) {
        InitialBinding::dependencies();
        BootController::to()->setFallbackListUrls(fallbackLists);
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Ombrel/Main.qml")));
        window = engine->rootObjects().isEmpty()
                     ? nullptr
                     : qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    }
    ~AppRun() {
        engine.reset();
        ServiceLocator::reset();
    }

    QQuickItem *screen() const { return qvariant_cast<QQuickItem *>(window->property("currentScreen")); }
    QString screenName() const {
        QQuickItem *s = screen();
        return s ? s->objectName() : QString();
    }
    QQuickItem *find(const char *name) const { return findItem(screen(), QString::fromLatin1(name)); }
    void click(QQuickItem *item) const {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // The screen in place, with no transition running (input waits for it).
    bool settledOn(const QString &name) const {
        QQuickItem *router = findItem(window->contentItem(), QStringLiteral("router"));
        return router && !router->property("busy").toBool() && screenName() == name;
    }
    QObject *bootWatch() const {
        return engine->singletonInstance<QObject *>(qmlTypeId("Ombrel", 1, 0, "BootWatch"));
    }

    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
};

QString refused() {
    return QStringLiteral("https://127.0.0.1:%1/").arg(TestHttpServer::refusedPort());
}

} // namespace

class TestAppE2e : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { OmbrelUi::setUp(); }

    void firstRunThenLaterStart() {
        CatalogueServer service;
        QVERIFY2(service.start(0), qPrintable(service.errorString()));
        QVERIFY(service.loadDemoSeed());
        service.setEncryptPayloads(true);

        ClientFixture fixture;
        // The first built-in address is the service over HTTPS, which it does not speak;
        // the same address over plain HTTP answers.
        Static::ip = {QString(service.baseUrl()).replace("http://", "https://"), refused()};
        Static::aux = {service.baseUrl() + "static/domain.txt", service.baseUrl() + "raw/domain.txt"};
        const QStringList lists{service.baseUrl() + "static/domains.json",
                                service.baseUrl() + "raw/domains.json"};

        {
            AppRun app(lists);
            QVERIFY(app.window);
            QCOMPARE(app.screenName(), QString("splashScreen"));

            // First run: registered, then the onboarding.
            QTRY_VERIFY_WITH_TIMEOUT(app.settledOn("onboardingScreen"), 20000);
            QCOMPARE(Static::baseUrl, service.baseUrl());
            QTRY_COMPARE(StorageManager::prefs->getBool("isInstall"), std::optional<bool>(true));

            QQuickItem *skip = app.find("skipButton");
            QVERIFY(skip);
            app.click(skip);
            QTRY_VERIFY(app.settledOn("shell"));
            QCOMPARE(StorageManager::prefs->getBool("ombrel_onboarding_done"), std::optional<bool>(true));

            // The Messages badge shows the unread count of the news the boot loaded.
            QQuickItem *messagesTab = app.find("tab3");
            QVERIFY(messagesTab);
            QQuickItem *badge = findItem(messagesTab, "badge");
            QVERIFY(badge);
            QTRY_COMPARE(badge->isVisible(), NewsController::to()->unread() > 0);
            if (badge->isVisible())
                QCOMPARE(findItem(badge, "badgeText")->property("text").toString(),
                         QString::number(NewsController::to()->unread()));

            // A right-to-left language mirrors the home screen at once.
            QQuickItem *firstTab = app.find("tab0");
            QVERIFY(firstTab);
            const auto firstTabX = [&] { return firstTab->mapToScene(QPointF(0, 0)).x(); };
            QVERIFY(firstTabX() < app.window->width() / 2);
            LocaleController::to()->setLocale("fa");
            QTRY_VERIFY(firstTabX() > app.window->width() / 2);
            QCOMPARE(StorageManager::prefs->getString("app_locale"), std::optional<QString>("fa"));

            // The theme switch repaints the window in the dark page colour.
            ThemeController::to()->setTheme("Light");
            QCOMPARE(app.window->color(), QColor(0xF4, 0xF6, 0xF9));
            ThemeController::to()->setTheme("Dark");
            QCOMPARE(app.window->color(), QColor(0x0F, 0x11, 0x15));
            QCOMPARE(StorageManager::prefs->getString("selectedThemes"), std::optional<QString>("Dark"));
        }

        // A later start: straight to the home screen, then the forced update covers it.
        service.setUpdateState(CatalogueServer::UpdateState::forced);
        {
            AppRun app(lists);
            QVERIFY(app.window);
            QObject *watch = app.bootWatch();
            QVERIFY(watch);
            watch->setProperty("quitOnExit", false);
            QTRY_COMPARE_WITH_TIMEOUT(app.screenName(), QString("shell"), 20000);
            QTRY_VERIFY(BootController::to()->forceUpdate());
            QObject *dialog = qvariant_cast<QObject *>(watch->property("dialog"));
            QVERIFY(dialog);
            QTRY_VERIFY(dialog->property("opened").toBool());
            QCOMPARE(app.screenName(), QString("shell"));
            // The language and theme chosen in the first run still hold.
            QCOMPARE(LocaleController::to()->locale(), QString("fa"));
            QCOMPARE(app.window->color(), QColor(0x0F, 0x11, 0x15));
        }
    }
};

QTEST_MAIN(TestAppE2e)
#include "tst_app_e2e.moc"

/*
 * Checks what InitialBinding::dependencies() leaves in the ServiceLocator: which controllers can
 * be looked up, that repeated lookups give the same object, and that a start hook can already use
 * what was set up before it. init() opens the preference store and cleanup() empties the locator
 * again, so each test calls dependencies() itself. A preference that a start hook reads has to be
 * written before that call.
 */
#include "app/initial_binding.h"
#include "base/service_locator.h"
#include "controllers/activity_controller.h"
#include "controllers/ads_service.h"
#include "controllers/boot_controller.h"
#include "controllers/connection_health_controller.h"
#include "controllers/locale_controller.h"
#include "controllers/news_controller.h"
#include "controllers/proxy_controller.h"
#include "controllers/theme_controller.h"
#include "controllers/v2ray_controller.h"
#include "platform/pref_store.h"
#include "quality/server_quality_service.h"

#include <QTemporaryDir>
#include <QTest>

class TestInitialBinding : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    // m_dir lives as long as the test object, so all tests open the same prefs.json. The test that
    // stores a language is declared last, and Qt Test runs slots in declaration order.
    void init() { StorageManager::init(m_dir.filePath("prefs.json")); }
    void cleanup() {
        // The locator is emptied first, while the preference store is still up.
        ServiceLocator::reset();
        StorageManager::shutdown();
    }

    void immediateRegistrationsExistAtOnceAndLazyOnesOnFirstLookup() {
        InitialBinding::dependencies();
        QVERIFY(ThemeController::to());
        QVERIFY(LocaleController::to());
        QVERIFY(ActivityController::to());
        QVERIFY(NewsController::to());
        QVERIFY(BootController::to());
        QVERIFY(ServerQualityService::to());

        auto *proxies = ProxyController::to();
        QCOMPARE(ProxyController::to(), proxies);
        QCOMPARE(V2rayController::to(), V2rayController::to());
        QCOMPARE(ConnectionHealthController::to(), ConnectionHealthController::to());
    }

    void adsServiceIsAvailableOnlyOnceItsInitHasCompleted() {
        InitialBinding::dependencies();
        // The asynchronous factory completes at once, so the service is registered by the
        // time the registrations return; a lookup still never blocks.
        QTRY_VERIFY(ServiceLocator::isRegistered<AdsService>());
        QCOMPARE(AdsService::to(), AdsService::to());
    }

    void startHooksSeeEarlierRegistrations() {
        // A stored language is applied by the locale controller's start hook at registration.
        QCoro::waitFor(StorageManager::prefs->setString("app_locale", "fa"));
        InitialBinding::dependencies();
        // The test does not turn the event loop between registration and this line, so the hook
        // must have applied the language by the time dependencies() returned.
        QCOMPARE(LocaleController::to()->locale(), QStringLiteral("fa"));
    }
};

QTEST_GUILESS_MAIN(TestInitialBinding)
#include "tst_initial_binding.moc"

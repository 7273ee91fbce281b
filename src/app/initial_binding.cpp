/*
 * Fills the service locator in one pass; main calls it once the storage is initialised and before
 * the QML engine exists. Each object given to put is constructed before put itself runs, so its
 * constructor can count only on what the lines above registered.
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
#include "controllers/saved_list_age.h"
#include "controllers/theme_controller.h"
#include "controllers/v2ray_controller.h"
#include "quality/server_quality_service.h"

void InitialBinding::dependencies() {
    ServiceLocator::put(new ThemeController);
    ServiceLocator::put(new LocaleController);
    ServiceLocator::put(new ActivityController);
    ServiceLocator::put(new NewsController);
    ServiceLocator::put(new BootController);
    ServiceLocator::putAsync<AdsService>(&AdsService::create);
    ServiceLocator::put(new ServerQualityService);
    SavedListAge::useSavedLists();
    // The last three are handed over as factories, so each controller is constructed only when its
    // lambda is called.
    ServiceLocator::lazyPut<ProxyController>([] { return new ProxyController; });
    ServiceLocator::lazyPut<V2rayController>([] { return new V2rayController; });
    ServiceLocator::lazyPut<ConnectionHealthController>([] { return new ConnectionHealthController; });
}

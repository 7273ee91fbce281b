/*
 * Declares wrapper structs and no behaviour of its own: QML_FOREIGN names the class being exposed,
 * and the other macros set its QML name and how QML obtains an object. The wrappers come in three
 * shapes: singletons with a create() that the engine calls when QML first needs the object, types
 * that QML instantiates itself, and types it may name but not instantiate. Controller singletons
 * pass through cppOwned() on their way to QML, while the two stateless helpers are allocated in
 * create() and left to the engine.
 */
#pragma once

// Every class of the core that QML sees, registered in one place (the core itself knows
// nothing of QML). Singletons hand QML the instance the rest of the program uses, found
// through T::to(); C++ keeps ownership, so every engine (the window, tests, the gallery)
// talks to the same object. Screen-local objects (forms, card logic) are creatable; list
// models are known by their properties only.

#include "base/navigation.h"
#include "controllers/activity_controller.h"
#include "controllers/activity_models.h"
#include "controllers/ads_service.h"
#include "controllers/app_info.h"
#include "controllers/best_server_run.h"
#include "controllers/boot_controller.h"
#include "controllers/card_state.h"
#include "controllers/connection_health_controller.h"
#include "controllers/feedback_form.h"
#include "controllers/keyed_list_model.h"
#include "controllers/list_filter_model.h"
#include "controllers/lists_support.h"
#include "controllers/locale_controller.h"
#include "controllers/news_controller.h"
#include "controllers/onboarding_flow.h"
#include "controllers/promotions.h"
#include "controllers/proxy_controller.h"
#include "controllers/proxy_list_model.h"
#include "controllers/push_setting.h"
#include "controllers/submit_proxy_form.h"
#include "controllers/theme_controller.h"
#include "controllers/v2ray_controller.h"
#include "controllers/v2ray_list_model.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace QmlTypes {
// The engine must not delete what C++ owns.
template <class T> T *cppOwned(T *object) {
    // This has to happen before create() returns. The engine takes over a singleton factory's
    // result unless it carries an explicit ownership mark, and would then delete the controller
    // together with the engine.
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    // The engine keeps this raw pointer for its own lifetime, so C++ must keep the object alive
    // for as long as any engine can still reach it.
    return object;
}
} // namespace QmlTypes

// Singletons.

struct ActivityControllerForeign {
    // Gives the wrapper the static meta-object in which the QML macros record their settings. The
    // registration reads them from there, and no wrapper object is ever built.
    Q_GADGET
    QML_FOREIGN(ActivityController)
    QML_NAMED_ELEMENT(ActivityController)
    QML_SINGLETON
public:
    // The registration recognises this exact signature at compile time. With other parameters or
    // another return type it would no longer be used as the factory.
    static ActivityController *create(QQmlEngine *, QJSEngine *) {
        // Runs on the first use from QML, not at registration, and the engine caches the result.
        // An instance put in the service locator after that is not picked up by this engine.
        return QmlTypes::cppOwned(ActivityController::to());
    }
};

// QML sees only the name given to QML_NAMED_ELEMENT, never the struct's own name. Renaming the
// element compiles here but breaks the QML documents that use it.
struct AdsServiceForeign {
    Q_GADGET
    QML_FOREIGN(AdsService)
    QML_NAMED_ELEMENT(AdsService)
    QML_SINGLETON
public:
    static AdsService *create(QQmlEngine *, QJSEngine *) { return QmlTypes::cppOwned(AdsService::to()); }
};

struct BootControllerForeign {
    Q_GADGET
    QML_FOREIGN(BootController)
    QML_NAMED_ELEMENT(BootController)
    QML_SINGLETON
public:
    // A factory can serve several engines with one object, whereas an instance registered through
    // qmlRegisterSingletonInstance may be used by one engine only.
    static BootController *create(QQmlEngine *, QJSEngine *) {
        return QmlTypes::cppOwned(BootController::to());
    }
};

struct ConnectionHealthControllerForeign {
    Q_GADGET
    QML_FOREIGN(ConnectionHealthController)
    QML_NAMED_ELEMENT(ConnectionHealthController)
    QML_SINGLETON
public:
    static ConnectionHealthController *create(QQmlEngine *, QJSEngine *) {
        return QmlTypes::cppOwned(ConnectionHealthController::to());
    }
};

struct LocaleControllerForeign {
    Q_GADGET
    QML_FOREIGN(LocaleController)
    QML_NAMED_ELEMENT(LocaleController)
    QML_SINGLETON
public:
    static LocaleController *create(QQmlEngine *, QJSEngine *) {
        return QmlTypes::cppOwned(LocaleController::to());
    }
};

// The root navigator's C++ side; the Router attaches to it.
struct NavigationForeign {
    Q_GADGET
    QML_FOREIGN(Navigation)
    QML_NAMED_ELEMENT(Navigation)
    QML_SINGLETON
public:
    static Navigation *create(QQmlEngine *, QJSEngine *) {
        // Found through instance() instead of to(). It is the object on which BootWatch calls
        // replace(), so a route chosen in C++ reaches the navigator that QML is attached to.
        return QmlTypes::cppOwned(Navigation::instance());
    }
};

struct NewsControllerForeign {
    Q_GADGET
    QML_FOREIGN(NewsController)
    QML_NAMED_ELEMENT(NewsController)
    QML_SINGLETON
public:
    static NewsController *create(QQmlEngine *, QJSEngine *) {
        return QmlTypes::cppOwned(NewsController::to());
    }
};

struct PromotionsForeign {
    Q_GADGET
    QML_FOREIGN(Promotions)
    QML_NAMED_ELEMENT(Promotions)
    QML_SINGLETON
public:
    static Promotions *create(QQmlEngine *, QJSEngine *) { return QmlTypes::cppOwned(Promotions::to()); }
};

struct ProxyControllerForeign {
    Q_GADGET
    QML_FOREIGN(ProxyController)
    QML_NAMED_ELEMENT(ProxyController)
    QML_SINGLETON
public:
    static ProxyController *create(QQmlEngine *, QJSEngine *) {
        return QmlTypes::cppOwned(ProxyController::to());
    }
};

struct ThemeControllerForeign {
    Q_GADGET
    QML_FOREIGN(ThemeController)
    QML_NAMED_ELEMENT(ThemeController)
    QML_SINGLETON
public:
    static ThemeController *create(QQmlEngine *, QJSEngine *) {
        return QmlTypes::cppOwned(ThemeController::to());
    }
};

struct V2rayControllerForeign {
    Q_GADGET
    QML_FOREIGN(V2rayController)
    QML_NAMED_ELEMENT(V2rayController)
    QML_SINGLETON
public:
    static V2rayController *create(QQmlEngine *, QJSEngine *) {
        return QmlTypes::cppOwned(V2rayController::to());
    }
};

// Creatable: one object per screen or card, owned by it.

struct BestServerRunForeign {
    // Without QML_SINGLETON and create(), each declaration in QML constructs a new object, so two
    // of them share no members.
    Q_GADGET
    QML_FOREIGN(BestServerRun)
    QML_NAMED_ELEMENT(BestServerRun)
};

// Stateless helpers: one instance per engine, owned by it.

struct AppInfoForeign {
    Q_GADGET
    QML_FOREIGN(AppInfo)
    QML_NAMED_ELEMENT(AppInfo)
    QML_SINGLETON
public:
    // Deliberately not passed through cppOwned(): nothing in C++ holds this new object, so the
    // engine has to own and delete it. Marking it as C++ owned would leak one object per engine.
    static AppInfo *create(QQmlEngine *, QJSEngine *) { return new AppInfo; }
};

struct ListsSupportForeign {
    Q_GADGET
    QML_FOREIGN(ListsSupport)
    QML_NAMED_ELEMENT(ListsSupport)
    QML_SINGLETON
public:
    static ListsSupport *create(QQmlEngine *, QJSEngine *) { return new ListsSupport; }
};

// Creatable, unlike the two helpers above, because it carries state: finish() ignores a second
// call on the same object, so each run of the onboarding needs its own.
struct OnboardingFlowForeign {
    Q_GADGET
    QML_FOREIGN(OnboardingFlow)
    QML_NAMED_ELEMENT(OnboardingFlow)
};

struct PushSettingForeign {
    Q_GADGET
    QML_FOREIGN(PushSetting)
    QML_NAMED_ELEMENT(PushSetting)
};

struct CardStateForeign {
    Q_GADGET
    QML_FOREIGN(CardState)
    QML_NAMED_ELEMENT(CardState)
};

struct FeedbackFormForeign {
    Q_GADGET
    QML_FOREIGN(FeedbackForm)
    QML_NAMED_ELEMENT(FeedbackForm)
};

struct SubmitProxyFormForeign {
    Q_GADGET
    QML_FOREIGN(SubmitProxyForm)
    QML_NAMED_ELEMENT(SubmitProxyForm)
};

// List models, reached through the controllers' properties; named so that QML can declare
// properties of their types.

struct KeyedListModelForeign {
    // Writing KeyedListModel { } in QML fails with the text given below, while the name stays
    // usable as a property type. The same holds for the other models that follow.
    Q_GADGET
    QML_FOREIGN(KeyedListModel)
    QML_NAMED_ELEMENT(KeyedListModel)
    QML_UNCREATABLE("held by a controller")
};

struct FavoriteListModelForeign {
    Q_GADGET
    QML_FOREIGN(FavoriteListModel)
    QML_NAMED_ELEMENT(FavoriteListModel)
    QML_UNCREATABLE("held by a controller")
};

struct HistoryListModelForeign {
    Q_GADGET
    QML_FOREIGN(HistoryListModel)
    QML_NAMED_ELEMENT(HistoryListModel)
    QML_UNCREATABLE("held by a controller")
};

struct NewsListModelForeign {
    Q_GADGET
    QML_FOREIGN(NewsListModel)
    QML_NAMED_ELEMENT(NewsListModel)
    QML_UNCREATABLE("held by a controller")
};

struct PromotionListModelForeign {
    Q_GADGET
    QML_FOREIGN(PromotionListModel)
    QML_NAMED_ELEMENT(PromotionListModel)
    QML_UNCREATABLE("held by a controller")
};

struct ProxyListModelForeign {
    Q_GADGET
    QML_FOREIGN(ProxyListModel)
    QML_NAMED_ELEMENT(ProxyListModel)
    QML_UNCREATABLE("held by a controller")
};

struct ListFilterModelForeign {
    Q_GADGET
    QML_FOREIGN(ListFilterModel)
    QML_NAMED_ELEMENT(ListFilterModel)
    QML_UNCREATABLE("held by a controller")
};

struct V2rayListModelForeign {
    Q_GADGET
    QML_FOREIGN(V2rayListModel)
    QML_NAMED_ELEMENT(V2rayListModel)
    QML_UNCREATABLE("held by a controller")
};

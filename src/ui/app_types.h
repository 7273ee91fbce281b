#pragma once

// Controllers and services shared by several screen areas, as QML types. Singletons hand
// QML the instance registered in the service locator (C++ keeps ownership), so QML and
// C++ always talk to the same object. Screen-local objects (the forms) are creatable.

#include "controllers/activity_controller.h"
#include "controllers/connection_health_controller.h"
#include "controllers/feedback_form.h"
#include "controllers/proxy_controller.h"
#include "controllers/submit_proxy_form.h"
#include "controllers/v2ray_controller.h"
#include "quality/server_quality_service.h"
#include "services/ads_service.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace AppTypes {
template <class T> T *shared() {
    T *object = T::to();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
} // namespace AppTypes

#define OMBREL_QML_SHARED_SINGLETON(Type)                                                                    \
    struct Type##Foreign {                                                                                   \
        Q_GADGET                                                                                             \
        QML_FOREIGN(Type)                                                                                    \
        QML_NAMED_ELEMENT(Type)                                                                              \
        QML_SINGLETON                                                                                        \
    public:                                                                                                  \
        static Type *create(QQmlEngine *, QJSEngine *) { return AppTypes::shared<Type>(); }                  \
    };

OMBREL_QML_SHARED_SINGLETON(ActivityController)
OMBREL_QML_SHARED_SINGLETON(ConnectionHealthController)
OMBREL_QML_SHARED_SINGLETON(ProxyController)
OMBREL_QML_SHARED_SINGLETON(V2rayController)
OMBREL_QML_SHARED_SINGLETON(ServerQualityService)
OMBREL_QML_SHARED_SINGLETON(AdsService)

struct SubmitProxyFormForeign {
    Q_GADGET
    QML_FOREIGN(SubmitProxyForm)
    QML_NAMED_ELEMENT(SubmitProxyForm)
};

struct FeedbackFormForeign {
    Q_GADGET
    QML_FOREIGN(FeedbackForm)
    QML_NAMED_ELEMENT(FeedbackForm)
};

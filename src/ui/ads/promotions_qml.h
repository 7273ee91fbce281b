#pragma once

// Promotions as a QML singleton: the same object C++ finds through Promotions::to().

#include "controllers/promotions.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

struct PromotionsForeign {
    Q_GADGET
    QML_FOREIGN(Promotions)
    QML_NAMED_ELEMENT(Promotions)
    QML_SINGLETON
public:
    static Promotions *create(QQmlEngine *, QJSEngine *) {
        Promotions *object = Promotions::to();
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    }
};

struct PromotionListModelForeign {
    Q_GADGET
    QML_FOREIGN(PromotionListModel)
    QML_ANONYMOUS
};

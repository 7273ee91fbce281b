#pragma once

// The long-lived controllers as QML singletons. Each create() hands QML the instance
// registered in the service locator; C++ keeps ownership, so every engine (the window,
// tests, the gallery) sees the same object the rest of the program uses.

#include "controllers/theme_controller.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace QmlControllers {
template <class T> T *shared() {
    T *object = T::to();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
} // namespace QmlControllers

struct ThemeControllerForeign {
    Q_GADGET
    QML_FOREIGN(ThemeController)
    QML_NAMED_ELEMENT(ThemeController)
    QML_SINGLETON
public:
    static ThemeController *create(QQmlEngine *, QJSEngine *) {
        return QmlControllers::shared<ThemeController>();
    }
};

#pragma once

// The long-lived controllers as QML singletons. Each create() hands QML the instance
// registered in the service locator; C++ keeps ownership, so every engine (the window,
// tests, the gallery) sees the same object the rest of the program uses.

#include "app/navigation.h"
#include "controllers/boot_controller.h"
#include "controllers/locale_controller.h"
#include "controllers/news_controller.h"
#include "controllers/theme_controller.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace QmlControllers {
template <class T> T *keep(T *object) {
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
template <class T> T *shared() {
    return keep(T::to());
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

struct LocaleControllerForeign {
    Q_GADGET
    QML_FOREIGN(LocaleController)
    QML_NAMED_ELEMENT(LocaleController)
    QML_SINGLETON
public:
    static LocaleController *create(QQmlEngine *, QJSEngine *) {
        return QmlControllers::shared<LocaleController>();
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
        return QmlControllers::keep(Navigation::instance());
    }
};

struct NewsControllerForeign {
    Q_GADGET
    QML_FOREIGN(NewsController)
    QML_NAMED_ELEMENT(NewsController)
    QML_SINGLETON
public:
    static NewsController *create(QQmlEngine *, QJSEngine *) {
        return QmlControllers::shared<NewsController>();
    }
};

struct BootControllerForeign {
    Q_GADGET
    QML_FOREIGN(BootController)
    QML_NAMED_ELEMENT(BootController)
    QML_SINGLETON
public:
    static BootController *create(QQmlEngine *, QJSEngine *) {
        return QmlControllers::shared<BootController>();
    }
};

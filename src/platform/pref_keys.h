#pragma once

#include "platform/pref_store.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

// One preference: the name it is stored under and the type it is stored as. A value that
// is absent, stored as another type, or asked for while no store is open reads as nothing
// from `stored()` and as the type's empty value (false, 0, "", no items) from `value()`.
template <typename T> struct PrefKey {
    static_assert(std::is_same_v<T, bool> || std::is_same_v<T, qint64> || std::is_same_v<T, QString> ||
                  std::is_same_v<T, QStringList>);

    const char *name;

    QString key() const { return QString::fromLatin1(name); }

    std::optional<T> stored(const PrefStore *store = StorageManager::prefs) const {
        if (!store)
            return std::nullopt;
        if constexpr (std::is_same_v<T, bool>)
            return store->getBool(key());
        else if constexpr (std::is_same_v<T, qint64>)
            return store->getInt(key());
        else if constexpr (std::is_same_v<T, QString>)
            return store->getString(key());
        else
            return store->getStringList(key());
    }

    T value(const PrefStore *store = StorageManager::prefs) const { return stored(store).value_or(T{}); }

    // Resumes once the value is on disk; see PrefStore for how a failed write is reported.
    QCoro::Task<> write(PrefStore &store, const T &value) const {
        if constexpr (std::is_same_v<T, bool>)
            return store.setBool(key(), value);
        else if constexpr (std::is_same_v<T, qint64>)
            return store.setInt(key(), value);
        else if constexpr (std::is_same_v<T, QString>)
            return store.setString(key(), value);
        else
            return store.setStringList(key(), value);
    }
};

// Every entry the program keeps in the preference file. Existing installs hold these
// names: never rename one. What an absent entry means is given beside it.
namespace PrefKeys {
// The catalogue base address the last boot reached; absent: try the built-in ones.
inline constexpr PrefKey<QString> domain{"domain"};
// This installation has registered with the catalogue; absent: not yet.
inline constexpr PrefKey<bool> isInstall{"isInstall"};
// The newest news id the user has seen; absent: 0 (written at the first boot).
inline constexpr PrefKey<qint64> lastRead{"lastread"};
// The onboarding was completed; absent: show it.
inline constexpr PrefKey<bool> onboardingDone{"ombrel_onboarding_done"};
// Activity entries as compact JSON texts, newest first; absent: none.
inline constexpr PrefKey<QStringList> history{"ombrel_history"};
// Favourite links, most recently added first; absent: none.
inline constexpr PrefKey<QStringList> favorites{"ombrel_favorites"};
// Ids of the pop-up notices already shown, comma-separated; absent: none.
inline constexpr PrefKey<QString> seenNotices{"seen_popup_ad_ids"};
// The chosen language code; absent: follow the system language.
inline constexpr PrefKey<QString> locale{"app_locale"};
// "Dark" or "Light"; absent or empty: follow the system.
inline constexpr PrefKey<QString> theme{"selectedThemes"};
// Proxy notifications are on; absent: off.
inline constexpr PrefKey<bool> proxyNotifications{"proxynot"};
// The unmaximised window as "x,y,width,height"; absent: the default size.
inline constexpr PrefKey<QString> windowGeometry{"window.geometry"};
// The window was maximised at exit; absent: not maximised.
inline constexpr PrefKey<bool> windowMaximized{"window.maximized"};
// Secrets, here only while no keyring can hold them; absent: ask the keyring.
inline constexpr PrefKey<QString> deviceId{"deviceId"};
inline constexpr PrefKey<QString> sessionToken{"sessionToken"};
// One entry per probed server, this prefix + "host:port" (see ServerQualityService).
inline constexpr const char *qualityPrefix = "quality.";
} // namespace PrefKeys

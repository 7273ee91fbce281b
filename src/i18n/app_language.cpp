/*
 * Holds the fixed table of interface languages and looks entries up by code.
 */
#include "i18n/app_language.h"

// English must stay first, because english() returns the first entry.
const QList<AppLanguage> &AppLanguage::all() {
    static const QList<AppLanguage> languages = {
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("English"), false},
        {QStringLiteral("ru"), QStringLiteral("Russian"), QStringLiteral("Русский"), false},
        {QStringLiteral("fa"), QStringLiteral("Persian"), QStringLiteral("فارسی"), true},
        {QStringLiteral("ar"), QStringLiteral("Arabic"), QStringLiteral("العربية"), true},
        {QStringLiteral("ur"), QStringLiteral("Urdu"), QStringLiteral("اردو"), true},
    };
    return languages;
}

// The match is exact and case-sensitive, so "EN" or "en_US" finds nothing; a hit is returned as a
// copy.
std::optional<AppLanguage> AppLanguage::find(const QString &code) {
    for (const AppLanguage &language : all()) {
        if (language.code == code)
            return language;
    }
    return std::nullopt;
}

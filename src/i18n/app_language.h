#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// One supported interface language.
struct AppLanguage {
    QString code;        // key of its translation table
    QString englishName; // name in English
    QString nativeName;  // name in the language itself
    bool rtl = false;    // written right to left

    // The locale made of the language code alone.
    QLocale locale() const { return QLocale(code); }

    // Every supported language in picker order: en, ru, fa, ar, ur.
    static const QList<AppLanguage> &all();
    static std::optional<AppLanguage> find(const QString &code);
    static const AppLanguage &english() { return all().first(); }

    bool operator==(const AppLanguage &) const = default;
};

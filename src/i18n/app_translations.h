#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// The dotted-key text tables of every interface language and the lookup screens use.
// The tables are constant data compiled in (one source file per language) and indexed
// into hashes on first use. Everything here is static: there is one current language
// for the whole process, set by LocaleController.
class AppTranslations {
public:
    using Params = QMap<QString, QString>;
    using Table = QHash<QString, QString>;

    // The text of `key` in the current language, else in English, else the key itself;
    // then every "@name" of `params` is replaced by its value (see fill). Values placed
    // into a Persian or Arabic text have their digits written in that script's digits.
    // When "count" is a whole number and the language has a form of the text for that
    // number (see pluralCategory), that form is used.
    static QString text(const QString &key, const Params &params = {});
    // The same lookup for a given language code instead of the current one.
    static QString textIn(const QString &code, const QString &key, const Params &params = {});
    // Replaces, name by name in map order, every "@" + name in `text` by its value.
    // Placeholders without a value stay; values without a placeholder are ignored.
    static QString fill(QString text, const Params &params);

    // The plural category of `count` in the language: "zero", "one", "two", "few", "many"
    // or "other" for Arabic; "other" for the languages whose texts need no forms.
    static QString pluralCategory(const QString &code, qint64 count);

    // ASCII digits of `text` as the language writes them: Persian digits for "fa",
    // Arabic-Indic digits for "ar"; unchanged for every other language (Urdu included,
    // which customarily uses Western digits on screens).
    static QString localizeDigits(const QString &text, const QString &code);

    // The current language code; "en" until set. Any code is accepted: one without a
    // table simply falls back to English.
    static QString language();
    static void setLanguage(const QString &code);

    // Language codes that have a table, in table order: en, fa, ar, ur, ru.
    static QStringList languageCodes();
    // Map from language code to its table (key -> text).
    static const QHash<QString, Table> &keys();
    // The keys of one table in their built-in order; empty for an unknown code.
    static QStringList keysOf(const QString &code);
    static constexpr const char *fallbackLanguage = "en";
};

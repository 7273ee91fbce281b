/*
 * Indexes the compiled-in entries once and answers text requests from the resulting hashes. A
 * lookup finds the text, swaps in a plural form if the count has one, rewrites the digits of the
 * values and only then fills the placeholders. Plural form and digits follow the language whose
 * table supplied the text, which after a fallback is English and not the language asked for.
 */
#include "i18n/app_translations.h"

#include "i18n/translation_tables.h"

#include <QList>

namespace {

struct Indexed {
    // A QHash has no dependable order, so codes and order keep the built-in sequence of languages
    // and keys beside the tables.
    QStringList codes;
    QHash<QString, AppTranslations::Table> tables;
    QHash<QString, QStringList> order;
    // Per language: key + "|" + plural category -> text.
    QHash<QString, AppTranslations::Table> plurals;
};

QString pluralSlot(const QString &key, const QString &category) {
    return key + QLatin1Char('|') + category;
}

// The static is built on the first call and never changed afterwards, so references and iterators
// into it stay valid between calls.
const Indexed &indexed() {
    static const Indexed data = [] {
        const std::pair<const char *, std::span<const TranslationTables::Entry>> sources[] = {
            {"en", TranslationTables::english()}, {"fa", TranslationTables::persian()},
            {"ar", TranslationTables::arabic()},  {"ur", TranslationTables::urdu()},
            {"ru", TranslationTables::russian()},
        };
        Indexed d;
        for (const auto &[code, entries] : sources) {
            const QString c = QString::fromLatin1(code);
            AppTranslations::Table table;
            QStringList keys;
            table.reserve(qsizetype(entries.size()));
            keys.reserve(qsizetype(entries.size()));
            for (const auto &e : entries) {
                const QString key = QString::fromLatin1(e.key);
                // Should a key occur twice, the later text replaces the earlier one, while the key
                // list keeps both entries.
                table.insert(key, QString::fromUtf8(e.text));
                keys << key;
            }
            d.codes << c;
            d.tables.insert(c, table);
            d.order.insert(c, keys);
        }
        AppTranslations::Table arabic;
        for (const auto &e : TranslationTables::arabicPlurals())
            arabic.insert(pluralSlot(QString::fromLatin1(e.key), QString::fromLatin1(e.category)),
                          QString::fromUtf8(e.text));
        d.plurals.insert(QStringLiteral("ar"), arabic);
        return d;
    }();
    return data;
}

// Returns a reference so that setLanguage() can write through it; the string starts as the
// fallback code on first use.
QString &currentLanguage() {
    static QString code = QString::fromLatin1(AppTranslations::fallbackLanguage);
    return code;
}

} // namespace

QString AppTranslations::text(const QString &key, const Params &params) {
    return textIn(currentLanguage(), key, params);
}

QString AppTranslations::textIn(const QString &code, const QString &key, const Params &params) {
    const auto &tables = indexed().tables;
    for (const QString &c : {code, QString::fromLatin1(fallbackLanguage)}) {
        const auto table = tables.constFind(c);
        if (table == tables.cend())
            continue;
        // Searching with an iterator tells a missing key from an empty text: only a missing key
        // moves on to English.
        const auto it = table->constFind(key);
        if (it == table->cend())
            continue;
        if (params.isEmpty())
            return *it;
        QString text = *it;
        bool isNumber = false;
        // A missing "count" reads as an empty string, which fails to parse, so the plain text is
        // kept.
        const qint64 count = params.value(QStringLiteral("count")).toLongLong(&isNumber);
        if (isNumber) {
            const auto forms = indexed().plurals.constFind(c);
            if (forms != indexed().plurals.cend())
                text = forms->value(pluralSlot(key, pluralCategory(c, count)), text);
        }
        // The digits are rewritten in a copy, after the count has been parsed from the original:
        // toLongLong() works in the C locale and would reject Arabic or Persian digits.
        Params values = params;
        for (QString &value : values)
            value = localizeDigits(value, c);
        return fill(text, values);
    }
    return params.isEmpty() ? key : fill(key, params);
}

// Zero, one and two are matched on the whole number, the rest on its last two digits. So 2 is
// "two" but 102 is "other", 103 is "few" (last two digits 3) and 111 is "many" (11). The sign is
// dropped first, so -1 is "one".
QString AppTranslations::pluralCategory(const QString &code, qint64 count) {
    if (code != QLatin1String("ar"))
        return QStringLiteral("other");
    const qint64 n = count < 0 ? -count : count;
    const qint64 lastTwo = n % 100;
    if (n == 0)
        return QStringLiteral("zero");
    if (n == 1)
        return QStringLiteral("one");
    if (n == 2)
        return QStringLiteral("two");
    if (lastTwo >= 3 && lastTwo <= 10)
        return QStringLiteral("few");
    if (lastTwo >= 11)
        return QStringLiteral("many");
    return QStringLiteral("other");
}

// Each ASCII digit is moved by its distance from '0' onto the script's own zero: '7' becomes
// U+0667 for "ar" and U+06F7 for "fa". Other characters, such as signs and separators, stay as
// they are.
QString AppTranslations::localizeDigits(const QString &text, const QString &code) {
    char16_t zero;
    if (code == QLatin1String("fa"))
        zero = u'\u06F0'; // extended Arabic-Indic (Persian) digits
    else if (code == QLatin1String("ar"))
        zero = u'\u0660'; // Arabic-Indic digits
    else
        return text;
    QString out = text;
    for (QChar &ch : out) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            ch = QChar(char16_t(zero + (ch.unicode() - u'0')));
    }
    return out;
}

QString AppTranslations::fill(QString text, const Params &params) {
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        // An empty name would turn every "@" (e-mail hints, user names) into the value.
        if (!it.key().isEmpty())
            text.replace(QLatin1Char('@') + it.key(), it.value());
    }
    return text;
}

QString AppTranslations::language() {
    return currentLanguage();
}

// Only the code is stored and nothing is signalled, so texts already handed out keep their old
// language until they are looked up again.
void AppTranslations::setLanguage(const QString &code) {
    currentLanguage() = code;
}

QStringList AppTranslations::languageCodes() {
    return indexed().codes;
}

const QHash<QString, AppTranslations::Table> &AppTranslations::keys() {
    return indexed().tables;
}

QStringList AppTranslations::keysOf(const QString &code) {
    return indexed().order.value(code);
}

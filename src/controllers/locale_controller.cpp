/*
 * Chooses the interface language and applies it through apply(), which both the start hook and
 * setLocale() use. A code from the preference, the system or the caller is checked against
 * AppLanguage before it gets there. apply() switches the translations, then Qt's default locale
 * and direction, and announces the change last, so bindings that wake on localeChanged() already
 * read the new texts. The preference is written by setLocale() alone.
 */
#include "controllers/locale_controller.h"

#include "i18n/app_translations.h"
#include "platform/pref_keys.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

// "fa" from fa_IR, fa-AF, ... ; the user's preferred interface language comes first.
QString languageCodeOf(const QLocale &locale) {
    const QStringList preferred = locale.uiLanguages();
    const QLocale first = preferred.isEmpty() ? locale : QLocale(preferred.first());
    // An empty code means no usable language, as under the C locale, and is left to the caller's
    // support check.
    if (first.language() == QLocale::C || first.language() == QLocale::AnyLanguage)
        return {};
    return QLocale::languageToCode(first.language());
}

} // namespace

LocaleController::LocaleController(QObject *parent) : QObject(parent) {}

QStringList LocaleController::supportedLocales() {
    QStringList codes;
    for (const AppLanguage &language : AppLanguage::all())
        codes << language.code;
    return codes;
}

QString LocaleController::initialLocale() {
    return initialLocale(QLocale::system());
}

QString LocaleController::initialLocale(const QLocale &system) {
    // A stored code that is not supported is passed over, not erased, and the system language
    // decides instead.
    if (const std::optional<QString> stored = PrefKeys::locale.stored(); stored && _isSupported(*stored))
        return *stored;
    QString systemCode = languageCodeOf(system);
    if (_isSupported(systemCode))
        return systemCode;
    return AppLanguage::english().code;
}

bool LocaleController::_isSupported(const QString &code) {
    return AppLanguage::find(code).has_value();
}

void LocaleController::onInit() {
    apply(initialLocale());
}

AppLanguage LocaleController::current() const {
    return AppLanguage::find(m_locale).value_or(AppLanguage::english());
}

QVariantList LocaleController::languages() const {
    QVariantList rows;
    for (const AppLanguage &language : AppLanguage::all()) {
        rows << QVariantMap{{QStringLiteral("code"), language.code},
                            {QStringLiteral("englishName"), language.englishName},
                            {QStringLiteral("nativeName"), language.nativeName},
                            {QStringLiteral("rtl"), language.rtl}};
    }
    return rows;
}

void LocaleController::setLocale(const QString &code) {
    if (!_isSupported(code))
        return;
    apply(code);
    // Fire and forget: a failed write only loses the choice for the next start.
    if (StorageManager::prefs)
        PrefKeys::locale.write(*StorageManager::prefs, code);
}

QString LocaleController::text(const QString &key, const QVariantMap &params) const {
    // Values from QML may be numbers or other types; each goes in as its string form, so 5 becomes
    // "5".
    AppTranslations::Params values;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        values.insert(it.key(), it.value().toString());
    return AppTranslations::text(key, values);
}

QString LocaleController::digits(const QString &text) const {
    return AppTranslations::localizeDigits(text, m_locale);
}

void LocaleController::apply(const QString &code) {
    AppTranslations::setLanguage(code);
    const AppLanguage language = AppLanguage::find(code).value_or(AppLanguage::english());
    // The toolkit's own texts, number formats and mirroring follow the default locale and
    // the application's layout direction. Headless runs (tests, tools) have no GUI app.
    QLocale::setDefault(language.locale());
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(language.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // The steps above run even for an unchanged code: at a start in English m_locale already holds
    // "en", yet the translations and Qt's defaults still have to be set. Only the revision and the
    // signal are skipped.
    if (m_locale == code)
        return;
    m_locale = code;
    // Raised before the signal, so a binding woken by it reads the new number.
    ++m_revision;
    Q_EMIT localeChanged();
}

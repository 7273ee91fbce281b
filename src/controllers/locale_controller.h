#pragma once

#include "base/service_locator.h"
#include "i18n/app_language.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The current interface language. Starts as "en"; onInit() picks the start language
// (stored choice, else the system language when supported, else English). setLocale()
// switches every screen at once and remembers the choice under "app_locale".
//
// QML: translated bindings must depend on `revision` so they re-evaluate on a switch.
// C++ calls made inside a binding are not tracked, so read the property in the binding
// (or in a small JS helper the binding calls), e.g.
//     function t(key, params) { void LocaleController.revision; return LocaleController.text(key, params) }
class LocaleController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
    Q_PROPERTY(bool isRtl READ isRtl NOTIFY localeChanged)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection NOTIFY localeChanged)
    Q_PROPERTY(int revision READ revision NOTIFY localeChanged)
    // `nativeName` of `current`, shown in the settings tab.
    Q_PROPERTY(QString nativeName READ nativeName NOTIFY localeChanged)
    // The language picker's rows: [{code, englishName, nativeName, rtl}] in picker order.
    Q_PROPERTY(QVariantList languages READ languages CONSTANT)

public:
    explicit LocaleController(QObject *parent = nullptr);

    static LocaleController *to() { return ServiceLocator::find<LocaleController>(); }

    // Codes of the supported languages in picker order: en, ru, fa, ar, ur.
    static QStringList supportedLocales();
    // The language code to start with, judged against the real system locale.
    static QString initialLocale();
    // The same with a given system locale (its language part is what counts).
    static QString initialLocale(const QLocale &system);
    static bool _isSupported(const QString &code);

    // Start hook: sets `locale` from initialLocale() without storing anything.
    void onInit();

    QString locale() const { return m_locale; }
    // The language of `locale`; English when none matches.
    AppLanguage current() const;
    bool isRtl() const { return current().rtl; }
    Qt::LayoutDirection layoutDirection() const { return isRtl() ? Qt::RightToLeft : Qt::LeftToRight; }
    int revision() const { return m_revision; }
    QString nativeName() const { return current().nativeName; }
    QVariantList languages() const;

    // Switches to `code` (ignored when unsupported) and stores it without waiting.
    Q_INVOKABLE void setLocale(const QString &code);

    // Text of `key` in the current language; values of `params` replace "@" + name.
    Q_INVOKABLE QString text(const QString &key, const QVariantMap &params = {}) const;
    // `text` with its ASCII digits in the current language's digits (numbers shown outside
    // translated texts, e.g. a ping chip).
    Q_INVOKABLE QString digits(const QString &text) const;

Q_SIGNALS:
    void localeChanged();

private:
    void apply(const QString &code);

    QString m_locale = QStringLiteral("en");
    int m_revision = 0;
};

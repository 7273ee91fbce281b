/*
 * Neither function keeps state: each works from Static's update fields or its arguments, and no
 * signal tells QML when those fields change.
 */
#include "controllers/lists_support.h"

#include "catalogue/v2ray_country.h"
#include "client/static.h"

QString ListsSupport::updateText(const QString &language) {
    if (!Static::hasUpdate)
        return {};
    // The two texts are separate: a missing Persian text gives an empty result, not the English
    // one.
    const std::optional<QString> &text =
        language == QLatin1String("fa") ? Static::updateTextFa : Static::updateText;
    return text.value_or(QString()).trimmed();
}

QString ListsSupport::countryChipText(const QVariant &country, const QString &language,
                                      const QString &globalText) {
    if (country.metaType() == QMetaType::fromType<V2rayCountry>()) {
        const auto c = country.value<V2rayCountry>();
        return c.flag() + QLatin1Char(' ') + c.nameFor(language.isEmpty() ? QStringLiteral("en") : language);
    }
    return QStringLiteral("\U0001F310 ") + globalText;
}

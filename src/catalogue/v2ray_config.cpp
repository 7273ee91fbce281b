/*
 * Turns the service's JSON into V2Ray configs and pages of them. A payload enters at fromJson,
 * which reads a bare array itself and hands an object to fromMap; fromMap checks the paging keys
 * and passes its array back to fromJson. Each element becomes a config through
 * V2rayConfig::fromMap and then make, where the link is trimmed and parsed. One malformed element
 * throws and so fails the whole page, whereas an element with a blank link is merely left out.
 */
#include "catalogue/v2ray_config.h"

#include "catalogue/json_read.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

bool isAbsentOrNull(const QJsonValue &v) {
    return v.isUndefined() || v.isNull();
}

// A text, or none for an absent or null value; another type throws.
std::optional<QString> optionalString(const QJsonObject &map, const QString &key) {
    const QJsonValue v = map.value(key);
    if (isAbsentOrNull(v))
        return std::nullopt;
    if (!v.isString())
        throw FormatError(u"Key \""_s + key + u"\" must be a string or null"_s);
    return v.toString();
}

} // namespace

V2rayConfig V2rayConfig::make(qint64 id, const QString &link, int percent, std::optional<QDateTime> createdAt,
                              std::optional<QString> countryHint) {
    V2rayConfig c;
    c.id = id;
    c.link = link.trimmed();
    c.percent = percent;
    c.createdAt = std::move(createdAt);
    c.countryHint = std::move(countryHint);
    // Parses the trimmed member, not the argument, so that parsed and link describe the same text.
    c.parsed = V2rayLink::parse(c.link);
    return c;
}

V2rayConfig V2rayConfig::fromMap(const QJsonObject &map) {
    const qint64 id = json::requireInt(map, u"id"_s);
    const QString link = optionalString(map, u"link"_s).value_or(QString());

    const QJsonValue percent = map.value(u"percent"_s);
    int percentValue = 0;
    if (!isAbsentOrNull(percent)) {
        if (!percent.isDouble())
            throw FormatError(u"Key \"percent\" must be a number or null"_s);
        // The fraction is cut toward zero and the result clamped before the cast, because
        // converting an out-of-range double to int is undefined: 99.9 gives 99, and 1e12 gives
        // 2147483647.
        const double p = std::trunc(percent.toDouble());
        percentValue = int(
            std::clamp(p, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
    }

    const std::optional<QString> hint = optionalString(map, u"country"_s);

    const QJsonValue created = map.value(u"created_at"_s);
    std::optional<QDateTime> createdAt;
    // A date that cannot be parsed leaves createdAt empty instead of rejecting the record.
    if (!isAbsentOrNull(created))
        createdAt = parseIsoDateTime(json::textForm(created));

    return make(id, link, percentValue, createdAt, hint);
}

std::optional<V2rayCountry> V2rayConfig::country() const {
    return V2rayCountry::detect(countryHint.value_or(QString()), parsed.name);
}

V2rayPage V2rayPage::fromMap(const QJsonObject &map) {
    const QJsonValue items = map.value(u"items"_s);
    if (!items.isArray())
        throw FormatError(u"Key \"items\" must be an array"_s);
    // Called for the type check alone: a text here throws, and the number itself is dropped.
    json::optionalInt(map, u"page"_s);
    json::optionalInt(map, u"total"_s);
    const bool hasMore = json::optionalBool(map, u"has_more"_s).value_or(false);
    // Items is known to be an array by now, so fromJson cannot call back into this method. It
    // leaves hasMore false, which is why the flag is set afterwards.
    V2rayPage page = fromJson(items);
    page.hasMore = hasMore;
    return page;
}

V2rayPage V2rayPage::fromJson(const QJsonValue &payload) {
    if (payload.isObject())
        return fromMap(payload.toObject());
    if (!payload.isArray())
        throw FormatError(u"A V2Ray page must be an array or an object"_s);
    V2rayPage page;
    const QJsonArray array = payload.toArray();
    page.items.reserve(array.size());
    for (const auto &element : array) {
        V2rayConfig config = V2rayConfig::fromMap(json::requireObject(element, u"V2rayConfig"_s));
        // Links were trimmed in make, so one made only of blanks counts as empty too.
        if (!config.link.isEmpty())
            page.items.append(std::move(config));
    }
    return page;
}

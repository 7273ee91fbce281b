#pragma once

#include "catalogue/proxy.h"
#include "catalogue/v2ray_country.h"
#include "catalogue/v2ray_link.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// One V2Ray/Xray profile of the catalogue, immutable once read.
class V2rayConfig {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id CONSTANT)
    Q_PROPERTY(QString link MEMBER link CONSTANT)
    Q_PROPERTY(int percent MEMBER percent CONSTANT)
    Q_PROPERTY(QVariant countryHint READ countryHintValue CONSTANT)
    Q_PROPERTY(QDateTime createdAt READ createdAtValue CONSTANT)
    Q_PROPERTY(V2rayLink parsed MEMBER parsed CONSTANT)

public:
    qint64 id = 0;
    QString link; // trimmed; never empty in a list
    int percent = 0;
    std::optional<QString> countryHint; // the service's country value: a code, a flag or a name
    std::optional<QDateTime> createdAt;
    V2rayLink parsed; // V2rayLink::parse(link), made once

    bool operator==(const V2rayConfig &) const = default;

    // Strict on `id` (an integer) and on the JSON types of the other keys; throws FormatError.
    static V2rayConfig fromMap(const QJsonObject &map);
    // A config built from its parts (tests, tools): `parsed` is derived from `link`.
    static V2rayConfig make(qint64 id, const QString &link, int percent = 0,
                            std::optional<QDateTime> createdAt = std::nullopt,
                            std::optional<QString> countryHint = std::nullopt);

    // Detected on each call; the card keeps the result.
    std::optional<V2rayCountry> country() const;

    QVariant countryHintValue() const { return countryHint ? QVariant(*countryHint) : QVariant(); }
    QDateTime createdAtValue() const { return createdAt.value_or(QDateTime()); }
};

// One page of the V2Ray list.
struct V2rayPage {
    QList<V2rayConfig> items; // configs with an empty link are dropped
    bool hasMore = false;

    static V2rayPage fromMap(const QJsonObject &map);
    // A bare array is a last page of configs; an object is read by fromMap; anything else fails.
    static V2rayPage fromJson(const QJsonValue &payload);
};

Q_DECLARE_METATYPE(V2rayConfig)

/*
 * Reads single values out of parsed JSON without Qt's silent defaults: each reader tests the
 * stored type first and converts only after the test has passed. A missing key comes back from
 * QJsonObject as Undefined, so the required readers reject it through the same type test as a
 * mistyped one, while the optional readers let it through as no value.
 */
#include "catalogue/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QVariant>

namespace json {

namespace {
[[noreturn]] void fail(const QString &key, const char *expected) {
    throw FormatError(QStringLiteral("Key \"%1\" must be %2").arg(key, QLatin1String(expected)));
}
} // namespace

bool isInteger(const QJsonValue &v) {
    // The parser stores integral values that fit in 64 bits as integers, the rest as doubles.
    return v.isDouble() && v.toVariant().typeId() == QMetaType::LongLong;
}

qint64 requireInt(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    // The test has to come before toInteger(), which would turn a text or 7.5 into its default 0
    // and hide the bad record.
    if (!isInteger(v))
        fail(key, "an integer");
    return v.toInteger();
}

QString requireString(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    if (!v.isString())
        fail(key, "a string");
    return v.toString();
}

bool requireBool(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    if (!v.isBool())
        fail(key, "a boolean");
    return v.toBool();
}

QJsonObject requireObject(const QJsonValue &v, const QString &what) {
    if (!v.isObject())
        throw FormatError(what + QStringLiteral(" must be a JSON object"));
    return v.toObject();
}

std::optional<qint64> optionalInt(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    // Absent and null both end here, so a caller cannot tell them apart.
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!isInteger(v))
        fail(key, "an integer or null");
    return v.toInteger();
}

std::optional<bool> optionalBool(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isBool())
        fail(key, "a boolean or null");
    return v.toBool();
}

QString textForm(const QJsonValue &v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // Integers take their own branch because a double holds only 53 bits exactly:
        // 9007199254740993 would otherwise print as a neighbouring number.
        return isInteger(v) ? QString::number(v.toInteger())
                            : QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Undefined also ends here, so callers that treat a missing key differently must test for it
    // first.
    return QStringLiteral("null");
}

} // namespace json

#pragma once

#include "client/errors.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Strict readers for service records: a missing key or a value of another JSON type
// throws FormatError naming the key. "Integer" means a JSON number written without
// fraction or exponent that fits in 64 bits, so 1.0 or 1e3 are not integers.
namespace json {

bool isInteger(const QJsonValue &v);

qint64 requireInt(const QJsonObject &o, const QString &key);
QString requireString(const QJsonObject &o, const QString &key);
bool requireBool(const QJsonObject &o, const QString &key);
QJsonObject requireObject(const QJsonValue &v, const QString &what);

// Integer or null (absent counts as null); another type throws.
std::optional<qint64> optionalInt(const QJsonObject &o, const QString &key);
// Boolean or null (absent counts as null); another type throws.
std::optional<bool> optionalBool(const QJsonObject &o, const QString &key);

// The text form of any JSON value: strings unchanged, integers in decimal, other
// numbers in their shortest exact form, true/false, null, arrays and objects as compact JSON.
QString textForm(const QJsonValue &v);

} // namespace json

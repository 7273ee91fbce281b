#pragma once

#include "catalogue/errors.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Strict readers for service records: a missing key or a value of another JSON type
// throws FormatError naming the key. "Integer" means an integral JSON number that fits in
// 64 bits; 7.5 is not one. (Qt's parser keeps no trace of how a number was written, so
// 7.0 and 7e0 read as the integer 7.)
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

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Form decoding and the request signature the client puts in X-Signature / X-Timestamp.
namespace catalogue_service {

using FormPairs = QList<QPair<QString, QString>>;

// Decodes an application/x-www-form-urlencoded body; nullopt when a component is not
// valid UTF-8 (such a body cannot have been signed by the client).
std::optional<FormPairs> parseForm(const QByteArray &body);

// The client's component encoding: A-Z a-z 0-9 - . _ ~ kept, space -> '+', else %XX.
QByteArray formEncode(const QString &text);

// Pairs sorted by name (UTF-16 code units), joined with '&', then '|' + timestamp.
QByteArray signatureBase(const FormPairs &fields, const QByteArray &timestamp);

// Lowercase hex HMAC-SHA256 of the base under the key text's bytes.
QByteArray computeSignature(const FormPairs &fields, const QByteArray &timestamp, const QByteArray &key);

enum class SignatureCheck { valid, missing, mismatch, outsideWindow };

SignatureCheck verifySignature(const FormPairs &fields, const QByteArray &signature,
                               const QByteArray &timestamp, const QByteArray &key, qint64 nowSecs,
                               qint64 windowSecs = 300);

} // namespace catalogue_service

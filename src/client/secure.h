#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Sealed messages: Base64 of nonce (12 bytes) + tag (16 bytes) + AES-256-GCM ciphertext,
// no associated data, UTF-8 plaintext. Failures throw: FormatError for bad Base64, a
// short message or plaintext that is not UTF-8; AuthenticationError when the tag does
// not verify.
namespace secure {

// List payloads, under the key derived (HKDF-SHA256) from the payload master key.
QCoro::Task<QString> decryptGcm(const QString &text);
// The encrypted domain file, under the domain-file key.
QCoro::Task<QString> decryptDomain(const QString &text);
// The 32 bytes of the domain-file key.
QByteArray _hexToBytes();
// The derived payload key (computed once).
QByteArray payloadKey();

// The synchronous core of both: opens `text` under `key32`.
QString open(const QString &text, const QByteArray &key32, const QString &tooShortMessage);

} // namespace secure

#pragma once

#include <QByteArray>

// AES-256-GCM sealing in the layout the client opens: Base64(nonce 12 | tag 16 | ciphertext).
namespace catalogue_service {

// Key for list payloads: HKDF-SHA256 over the payload key text with the payload label.
QByteArray payloadKey();
// Key for the published domain file: the 32 bytes of the domain key's hex text.
QByteArray domainFileKey();

QByteArray seal(const QByteArray &key32, const QByteArray &plaintext);

// Base64 text of the right length that no key opens (its tag is random).
QByteArray undecryptableMessage();

} // namespace catalogue_service

/*
 * Derives the keys for list payloads and the domain file, and packs encrypted messages as Base64
 * text.
 */
#include "sealing.h"

#include "build_settings.h"
#include "client/crypto.h"

namespace catalogue_service {

QByteArray payloadKey() {
    // Derived once, on first use; a failed derivation leaves an empty key.
    static const QByteArray key =
        crypto::hkdfSha256(BuildSettings::payloadKey(), {}, BuildSettings::payloadInfo(), 32)
            .value_or(QByteArray());
    return key;
}

QByteArray domainFileKey() {
    return QByteArray::fromHex(BuildSettings::domainKeyHex());
}

QByteArray seal(const QByteArray &key32, const QByteArray &plaintext) {
    // GCM needs a fresh nonce for each message under the same key.
    const QByteArray nonce = crypto::randomBytes(12);
    const auto sealed = crypto::aesGcmEncrypt(key32, nonce, plaintext);
    if (!sealed)
        return {};
    return (nonce + sealed->tag + sealed->ciphertext).toBase64();
}

QByteArray undecryptableMessage() {
    return crypto::randomBytes(12 + 16 + 48).toBase64();
}

} // namespace catalogue_service

/*
 * Encrypts with AES-GCM and packs nonce, tag and ciphertext into one Base64 string; the payload
 * and domain variants differ only in their key.
 */
#include "sealing.h"

#include "build_settings.h"
#include "client/crypto.h"

namespace sealing {

QString seal(const QByteArray &key32, const QByteArray &plaintext, const QByteArray &nonce12) {
    // GCM needs a new nonce for each message under a key; passing one makes the output repeatable.
    const QByteArray nonce = nonce12.isEmpty() ? crypto::randomBytes(12) : nonce12;
    const auto sealed = crypto::aesGcmEncrypt(key32, nonce, plaintext);
    if (!sealed)
        return {};
    return QString::fromLatin1((nonce + sealed->tag + sealed->ciphertext).toBase64());
}

QString sealPayload(const QByteArray &plaintext) {
    const auto key = crypto::hkdfSha256(BuildSettings::payloadKey(), {}, BuildSettings::payloadInfo(), 32);
    return seal(key.value_or(QByteArray()), plaintext);
}

QString sealDomain(const QByteArray &plaintext) {
    return seal(QByteArray::fromHex(BuildSettings::domainKeyHex()), plaintext);
}

} // namespace sealing

#pragma once

#include <QByteArray>

#include <optional>

// Thin wrappers over OpenSSL libcrypto. Each returns std::nullopt on any failure.
namespace crypto {

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);
std::optional<QByteArray> hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info,
                                     int length);

// AES-256-GCM with a 12-byte nonce, a 16-byte tag and no associated data.
std::optional<QByteArray> aesGcmDecrypt(const QByteArray &key32, const QByteArray &nonce12,
                                        const QByteArray &ciphertext, const QByteArray &tag16);
struct Sealed {
    QByteArray ciphertext;
    QByteArray tag;
};
std::optional<Sealed> aesGcmEncrypt(const QByteArray &key32, const QByteArray &nonce12,
                                    const QByteArray &plaintext);

// Cryptographically strong random bytes; empty when the generator fails.
QByteArray randomBytes(int count);

} // namespace crypto

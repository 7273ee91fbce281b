/*
 * Computes message authentication codes, derived keys, authenticated encryption and random bytes
 * on top of OpenSSL. The functions share no state: a call that needs an OpenSSL context creates
 * its own and releases it before returning. The AES pair checks key and nonce sizes first, because
 * OpenSSL takes bare pointers and would read past the end of a short buffer. The nonce comes from
 * the caller, who must not use one twice with the same key.
 */
#include "client/crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

namespace crypto {

namespace {
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
auto *bytes(const QByteArray &b) {
    return reinterpret_cast<const unsigned char *>(b.constData());
}
// data() first detaches the array from its implicitly shared copies, so OpenSSL writes into this
// array alone; the const overload reads without that copy.
auto *bytes(QByteArray &b) {
    return reinterpret_cast<unsigned char *>(b.data());
}
} // namespace

QByteArray hmacSha256(const QByteArray &key, const QByteArray &data) {
    QByteArray out(32, '\0');
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), bytes(data), size_t(data.size()), bytes(out), &len);
    out.resize(int(len));
    return out;
}

std::optional<QByteArray> hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info,
                                     int length) {
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf)
        return std::nullopt;
    EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
    // The context holds its own reference to the algorithm, so this one can go at once, even when
    // creating the context failed.
    EVP_KDF_free(kdf);
    if (!ctx)
        return std::nullopt;
    char digest[] = "SHA256";
    // The parameters take non-const pointers and refer to the bytes in place, so these copies must
    // live until EVP_KDF_derive returns.
    QByteArray ikmCopy = ikm, saltCopy = salt, infoCopy = info;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikmCopy.data(), size_t(ikmCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), size_t(saltCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoCopy.data(), size_t(infoCopy.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray out(length, '\0');
    const int rc = EVP_KDF_derive(ctx, bytes(out), size_t(out.size()), params);
    EVP_KDF_CTX_free(ctx);
    if (rc <= 0)
        return std::nullopt;
    return out;
}

std::optional<QByteArray> aesGcmDecrypt(const QByteArray &key32, const QByteArray &nonce12,
                                        const QByteArray &ciphertext, const QByteArray &tag16) {
    if (key32.size() != 32 || nonce12.size() != 12 || tag16.size() != 16)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // The cipher is chosen first, without key or nonce, because the nonce length must be set
    // before the nonce itself is loaded.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key32), bytes(nonce12)) != 1)
        return std::nullopt;
    // GCM gives out as many bytes as it takes in, so 20 bytes of ciphertext end as 20 of
    // plaintext; the spare 16 keep the buffer non-empty for empty input.
    QByteArray out(ciphertext.size() + 16, '\0');
    int len = 0;
    if (!ciphertext.isEmpty() &&
        EVP_DecryptUpdate(ctx.get(), bytes(out), &len, bytes(ciphertext), int(ciphertext.size())) != 1)
        return std::nullopt;
    QByteArray tag = tag16;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) != 1)
        return std::nullopt;
    int tail = 0;
    // Until this call accepts the tag the bytes in `out` are unverified, so none of them is
    // returned earlier.
    if (EVP_DecryptFinal_ex(ctx.get(), bytes(out) + len, &tail) != 1)
        return std::nullopt; // tag mismatch
    out.resize(len + tail);
    return out;
}

std::optional<Sealed> aesGcmEncrypt(const QByteArray &key32, const QByteArray &nonce12,
                                    const QByteArray &plaintext) {
    if (key32.size() != 32 || nonce12.size() != 12)
        return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key32), bytes(nonce12)) != 1)
        return std::nullopt;
    Sealed s;
    s.ciphertext.resize(plaintext.size() + 16);
    int len = 0;
    if (!plaintext.isEmpty() &&
        EVP_EncryptUpdate(ctx.get(), bytes(s.ciphertext), &len, bytes(plaintext), int(plaintext.size())) != 1)
        return std::nullopt;
    int tail = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), bytes(s.ciphertext) + len, &tail) != 1)
        return std::nullopt;
    s.ciphertext.resize(len + tail);
    s.tag.resize(16);
    // The tag covers the whole message and can be read only after the final call.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, s.tag.data()) != 1)
        return std::nullopt;
    return s;
}

// A count of 0 also gives an empty array, so emptiness signals failure only for a positive count.
QByteArray randomBytes(int count) {
    QByteArray out(count, '\0');
    // Zeros are no random bytes: a caller using them as a nonce would repeat it.
    if (RAND_bytes(bytes(out), count) != 1)
        return {};
    return out;
}

} // namespace crypto

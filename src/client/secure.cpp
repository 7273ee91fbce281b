/*
 * Opens sealed text in one routine, open(), which decodes, splits, decrypts and checks the UTF-8
 * in that order; the two coroutines differ only in the key and the too-short message they pass.
 * Since they are coroutines, their exceptions reach the caller when the task is awaited.
 */
#include "client/secure.h"

#include "build_settings.h"
#include "catalogue/errors.h"
#include "client/crypto.h"

#include <QStringDecoder>

namespace secure {

namespace {
constexpr int kNonce = 12;
constexpr int kTag = 16;
} // namespace

QString open(const QString &text, const QByteArray &key32, const QString &tooShortMessage) {
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toUtf8(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatError(QStringLiteral("Invalid Base64 text"));
    const QByteArray &bytes = decoded.decoded;
    // The minimum is 12 + 16 = 28 bytes, which also keeps the slices below in range. Exactly 28
    // passes, with an empty ciphertext.
    if (bytes.size() < kNonce + kTag)
        throw FormatError(tooShortMessage);
    // The tag precedes the ciphertext: in a 40-byte message the nonce is bytes 0-11, the tag 12-27
    // and the ciphertext 28-39.
    const auto plain = crypto::aesGcmDecrypt(key32, bytes.first(kNonce), bytes.sliced(kNonce + kTag),
                                             bytes.sliced(kNonce, kTag));
    if (!plain)
        throw AuthenticationError(QStringLiteral("Message authentication failed"));
    // Strict UTF-8, and a leading byte-order mark stays part of the text.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString out = utf8.decode(*plain);
    if (utf8.hasError())
        throw FormatError(QStringLiteral("Decrypted text is not valid UTF-8"));
    return out;
}

QByteArray payloadKey() {
    // The derivation is the same for every message, so it is done once per run.
    static const QByteArray key = [] {
        const auto k = crypto::hkdfSha256(BuildSettings::payloadKey(), {}, BuildSettings::payloadInfo(), 32);
        return k ? *k : QByteArray();
    }();
    // A failed derivation is remembered as an empty array, so every later call throws as well
    // instead of trying again.
    if (key.size() != 32)
        throw std::runtime_error("Payload key derivation failed");
    return key;
}

QByteArray _hexToBytes() {
    const QByteArray hex = BuildSettings::domainKeyHex();
    QByteArray out;
    out.reserve(hex.size() / 2);
    // Two digits make one byte, so "0a1f" gives 0x0a, 0x1f; the bound i + 1 keeps each pair inside
    // the text.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        bool ok = false;
        out.append(char(hex.mid(i, 2).toUInt(&ok, 16)));
    }
    return out;
}

QCoro::Task<QString> decryptGcm(const QString &text) {
    co_return open(text, payloadKey(), QStringLiteral("Encrypted payload is too short"));
}

QCoro::Task<QString> decryptDomain(const QString &text) {
    co_return open(text, _hexToBytes(), QStringLiteral("Encrypted domain payload is too short"));
}

} // namespace secure

/*
 * Turns form bodies into name and value pairs and checks the HMAC signature sent with them.
 * Signing sorts the pairs, encodes them again in one fixed form and appends the timestamp, so the
 * order in which different names arrive does not matter. verifySignature recomputes that value
 * from the decoded pairs and compares it with the one received.
 */
#include "request_signature.h"

#include "client/crypto.h"

#include <QStringDecoder>

#include <algorithm>

namespace catalogue_service {

namespace {

std::optional<QString> decodeComponent(QByteArray raw) {
    // Has to come before percent decoding: done afterwards, a literal plus sent as %2B would turn
    // into a space.
    raw.replace('+', ' ');
    const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Compares without an early exit so the time taken says nothing about the expected value.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

std::optional<FormPairs> parseForm(const QByteArray &body) {
    FormPairs pairs;
    for (const QByteArray &piece : body.split('&')) {
        if (piece.isEmpty())
            continue;
        // Splits at the first '=', so "a=b=c" gives the value "b=c", and a piece without '=' gets
        // an empty value.
        const qsizetype eq = piece.indexOf('=');
        const auto name = decodeComponent(eq < 0 ? piece : piece.left(eq));
        const auto value = decodeComponent(eq < 0 ? QByteArray() : piece.mid(eq + 1));
        if (!name || !value)
            return std::nullopt;
        pairs.append({*name, *value});
    }
    return pairs;
}

QByteArray formEncode(const QString &text) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // Works on UTF-8 bytes, so "é" becomes %C3%A9.
    for (const char c : text.toUtf8()) {
        if (isUnreserved(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            const auto b = static_cast<unsigned char>(c);
            out.append('%').append(hex[b >> 4]).append(hex[b & 0xF]);
        }
    }
    return out;
}

QByteArray signatureBase(const FormPairs &fields, const QByteArray &timestamp) {
    FormPairs sorted = fields;
    // Stable, so repeated names keep the order they were given in; a different order of their
    // values gives a different signature.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QByteArrayList parts;
    for (const auto &[name, value] : sorted)
        parts.append(formEncode(name) + '=' + formEncode(value));
    return parts.join('&') + '|' + timestamp;
}

QByteArray computeSignature(const FormPairs &fields, const QByteArray &timestamp, const QByteArray &key) {
    return crypto::hmacSha256(key, signatureBase(fields, timestamp)).toHex();
}

SignatureCheck verifySignature(const FormPairs &fields, const QByteArray &signature,
                               const QByteArray &timestamp, const QByteArray &key, qint64 nowSecs,
                               qint64 windowSecs) {
    if (signature.isEmpty() || timestamp.isEmpty())
        return SignatureCheck::missing;
    // The limit of 12 digits keeps the conversion below from overflowing.
    const bool digitsOnly =
        timestamp.size() <= 12 &&
        std::all_of(timestamp.begin(), timestamp.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly)
        return SignatureCheck::mismatch;
    // The window reaches both ways, and a difference of exactly windowSecs still passes.
    if (qAbs(timestamp.toLongLong() - nowSecs) > windowSecs)
        return SignatureCheck::outsideWindow;
    if (!sameBytes(signature, computeSignature(fields, timestamp, key)))
        return SignatureCheck::mismatch;
    return SignatureCheck::valid;
}

} // namespace catalogue_service

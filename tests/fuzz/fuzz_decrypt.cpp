// Sealed list payloads and the encrypted domain file. The first byte picks the path:
//   0  the rest as a sealed list payload (Base64 text) from the service
//   1  the rest as the encrypted domain file
//   2  the rest as the plaintext of a list payload, sealed here under the real key: it must
//      open to exactly that text, and the page inside is read as the client reads it
//   3  the rest as the JSON `data` of a list answer, encrypted member or not

#include "catalogue/errors.h"
#include "client/crypto.h"
#include "client/http_connection.h"
#include "client/secure.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoroTask>

namespace {

QString seal(const QByteArray &plain) {
    const QByteArray nonce(12, '\x07');
    const auto sealed = crypto::aesGcmEncrypt(secure::payloadKey(), nonce, plain);
    FUZZ_CHECK(sealed.has_value());
    return QString::fromLatin1((nonce + sealed->tag + sealed->ciphertext).toBase64());
}

void readPage(const QJsonValue &data) {
    try {
        fuzz::wait(httpConnection::_decodeProxyPage(data));
    } catch (const FormatError &) {
    } catch (const AuthenticationError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ensureApp();
    if (size == 0)
        return 0;
    const QByteArray rest = fuzz::bytes(data + 1, size - 1);
    try {
        switch (data[0] % 4) {
        case 0:
            fuzz::wait(secure::decryptGcm(QString::fromUtf8(rest)));
            break;
        case 1:
            fuzz::wait(secure::decryptDomain(QString::fromUtf8(rest)));
            break;
        case 2: {
            const QString plain = QString::fromUtf8(rest);
            const QString sealed = seal(plain.toUtf8());
            FUZZ_CHECK(fuzz::wait(secure::decryptGcm(sealed)) == plain);
            readPage(QJsonObject{{QStringLiteral("encrypted"), sealed}});
            break;
        }
        default: {
            const QJsonDocument doc = QJsonDocument::fromJson(rest);
            readPage(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
            break;
        }
        }
    } catch (const FormatError &) {
    } catch (const AuthenticationError &) {
    }
    return 0;
}

// Key derivation and AES-256-GCM against published vectors, and the sealed-message
// format of list payloads and domain files.
#include "build_settings.h"
#include "catalogue/errors.h"
#include "client/crypto.h"
#include "client/http_connection.h"
#include "client/secure.h"
#include "sealing.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// Neighbouring string literals join before the call, so a long vector may be split over lines.
// fromHex skips characters that are not hex digits, so a mistyped vector comes out shorter instead
// of raising an error.
QByteArray hex(const char *digits) {
    return QByteArray::fromHex(digits);
}
} // namespace

// Works upwards from the primitives to their use: HKDF and AES-GCM against known answers, the two
// keys made from the build settings, sealed messages opened with each key, and finally the
// decoding of a proxy payload. A sealed message is the Base64 of a 12-byte nonce, a 16-byte tag
// and the ciphertext, in that order. The sealing helpers make the messages the later tests open,
// and runTask drives the coroutines and holds their value or error.
class TestSecure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both expected outputs are 42 bytes long. SHA-256 yields 32 at a time, so the expansion needs
    // a second round and the cut to length is checked as well.
    void hkdf_rfc5869_data() {
        QTest::addColumn<QByteArray>("ikm");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QByteArray>("okm");
        QTest::newRow("test case 1") << hex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b")
                                     << hex("000102030405060708090a0b0c") << hex("f0f1f2f3f4f5f6f7f8f9")
                                     << hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf"
                                            "34007208d5b887185865");
        // Empty salt and info, as the payload key uses an empty salt.
        QTest::newRow("test case 3") << hex("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b") << QByteArray()
                                     << QByteArray()
                                     << hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d"
                                            "9d201395faa4b61a96c8");
    }
    void hkdf_rfc5869() {
        QFETCH(QByteArray, ikm);
        QFETCH(QByteArray, salt);
        QFETCH(QByteArray, info);
        QFETCH(QByteArray, okm);
        // Compared as optionals, so a derivation that returns nothing fails the comparison instead
        // of being dereferenced.
        QCOMPARE(crypto::hkdfSha256(ikm, salt, info, 42), std::optional<QByteArray>(okm));
    }

    // The rows grow in size: no plaintext, where the tag is the whole result; one block of 16 zero
    // bytes; then several blocks under a key and nonce that are not zero.
    void aesGcm_publishedVectors_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("nonce");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QTest::addColumn<QByteArray>("tag");
        // McGrew & Viega, "The Galois/Counter Mode of Operation", test cases 13-15.
        QTest::newRow("GCM test case 13") << QByteArray(32, 0) << QByteArray(12, 0) << QByteArray()
                                          << QByteArray() << hex("530f8afbc74536b9a963b4f1c4cb738b");
        QTest::newRow("GCM test case 14")
            << QByteArray(32, 0) << QByteArray(12, 0) << QByteArray(16, 0)
            << hex("cea7403d4d606b6e074ec5d3baf39d18") << hex("d0d1c8a799996bf0265b98b5d48ab919");
        QTest::newRow("GCM test case 15")
            << hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308")
            << hex("cafebabefacedbaddecaf888")
            << hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e244"
                   "9a6b525b16a"
                   "edf5aa0de657ba637b391aafd255")
            << hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b105"
                   "6828838c5f6"
                   "1e6393ba7a0abcc9f662898015ad")
            << hex("b094dac5d93471bdec1a502270e3cc6c");
    }
    void aesGcm_publishedVectors() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, nonce);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        QFETCH(QByteArray, tag);
        // Each vector is run both ways, so an error made alike in encryption and decryption cannot
        // cancel out.
        QCOMPARE(crypto::aesGcmDecrypt(key, nonce, cipher, tag), std::optional<QByteArray>(plain));
        const auto sealed = crypto::aesGcmEncrypt(key, nonce, plain);
        QVERIFY(sealed);
        QCOMPARE(sealed->ciphertext, cipher);
        QCOMPARE(sealed->tag, tag);
        // The sealed-message layout puts the tag before the ciphertext.
        // Test case 15's plaintext is not UTF-8, which the message format refuses.
        const QString message = QString::fromLatin1((nonce + tag + cipher).toBase64());
        // In case 15 the bytes start with d9 31: d9 opens a two-byte sequence, but 31 cannot
        // continue one, so the text is refused although the tag is right. The zero bytes of case
        // 14 are valid UTF-8 and survive the way back through toLatin1(). Case 13 is 12 + 16 + 0 =
        // 28 bytes, the least a message can have.
        if (QTest::currentDataTag() == QLatin1String("GCM test case 15"))
            QVERIFY_THROWS_EXCEPTION(FormatError, secure::open(message, key, "short"));
        else
            QCOMPARE(secure::open(message, key, "short").toLatin1(), plain);
    }

    // The expected values are worked out from BuildSettings instead of being written down, so the
    // test holds for other keys of the same lengths.
    void payloadAndDomainKeys() {
        QCOMPARE(secure::_hexToBytes(), QByteArray::fromHex(BuildSettings::domainKeyHex()));
        // AES-256 takes a 32-byte key. The size is checked apart because fromHex drops bad digits
        // on both sides of the comparison above, which would still agree.
        QCOMPARE(secure::_hexToBytes().size(), 32);
        QCOMPARE(BuildSettings::payloadInfo().size(), 13);
        // HKDF over the 64 characters of the master key text, not the 32 bytes they spell.
        QCOMPARE(secure::payloadKey(),
                 *crypto::hkdfSha256(BuildSettings::payloadKey(), {}, BuildSettings::payloadInfo(), 32));
    }

    void sealedMessages_data() {
        QTest::addColumn<bool>("domain"); // decrypt with decryptDomain, else decryptGcm
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("plain");   // expected text; empty with `failure` set
        QTest::addColumn<QString>("failure"); // "auth", "format:<message part>"

        // The note is not ASCII, so the row shows that text passes through as UTF-8.
        const QByteArray text =
            QString::fromUtf8("{\"host\":\"https://a.example/\",\"note\":\"سلام\"}").toUtf8();
        QTest::newRow("payload") << false << sealing::sealPayload(text) << QString::fromUtf8(text) << "";
        QTest::newRow("domain file") << true << sealing::sealDomain("https://b.example/")
                                     << "https://b.example/"
                                     << "";
        // Nonce and tag with nothing after them: 12 + 16 = 28 bytes. This is a valid message with
        // an empty text, not a failure.
        QTest::newRow("payload, empty plaintext (28 bytes)") << false << sealing::sealPayload({}) << ""
                                                             << "";
        QTest::newRow("domain, empty plaintext (28 bytes)") << true << sealing::sealDomain({}) << ""
                                                            << "";
        // Proper Base64, but one byte short of nonce and tag, so the length alone gets it refused.
        // Each of the two functions has its own wording for this.
        const QString bytes27 = QString::fromLatin1(QByteArray(27, 'x').toBase64());
        QTest::newRow("payload, 27 bytes") << false << bytes27 << ""
                                           << "format:Encrypted payload is too short";
        QTest::newRow("domain, 27 bytes") << true << bytes27 << ""
                                          << "format:Encrypted domain payload is too short";
        // The two kinds share one layout and differ in key, so opening one as the other fails at
        // the tag, not at the format.
        QTest::newRow("payload sealed, opened as domain") << true << sealing::sealPayload("x") << ""
                                                          << "auth";
        QTest::newRow("domain sealed, opened as payload") << false << sealing::sealDomain("x") << ""
                                                          << "auth";
        // Sealed with the right key, so the tag matches and the refusal comes from the check of
        // the decrypted text.
        QTest::newRow("not UTF-8") << false << sealing::sealPayload("\xff\xfe\x80") << ""
                                   << "format:UTF-8";
        // A two-byte form of a character that fits in one byte (c0 af carries the bits of 2f),
        // which strict UTF-8 forbids.
        QTest::newRow("overlong UTF-8") << false << sealing::sealPayload("\xc0\xaf") << ""
                                        << "format:UTF-8";
        QTest::newRow("not Base64") << false << "@@not base64@@"
                                    << ""
                                    << "format:Base64";
        // Empty text decodes to zero bytes, so it is reported as too short and not as bad Base64.
        QTest::newRow("empty text") << false << ""
                                    << ""
                                    << "format:too short";

        // One altered byte anywhere: nonce, tag or ciphertext.
        const QByteArray sealed = QByteArray::fromBase64(sealing::sealPayload("payload text").toLatin1());
        // These are the first and last bytes of each part: nonce 0 to 11, tag 12 to 27, ciphertext
        // from 28. The plaintext has 12 bytes, so the message has 40 and the last index is 39.
        for (const int at : {0, 11, 12, 27, 28, int(sealed.size()) - 1}) {
            QByteArray altered = sealed;
            // Flipping the lowest bit changes the byte whatever its value. The copy is taken
            // afresh in each pass, so just one byte differs from the sealed message.
            altered[at] = char(altered[at] ^ 0x01);
            QTest::addRow("altered byte %d", at) << false << QString::fromLatin1(altered.toBase64()) << ""
                                                 << "auth";
        }
    }
    void sealedMessages() {
        QFETCH(bool, domain);
        QFETCH(QString, message);
        QFETCH(QString, plain);
        QFETCH(QString, failure);
        const auto out = runTask(domain ? secure::decryptDomain(message) : secure::decryptGcm(message));
        QVERIFY(out.finished);
        // The failure column decides, not the expected text: the two empty-plaintext rows expect
        // an empty text and success.
        if (failure.isEmpty()) {
            QVERIFY2(out.ok(), qPrintable(out.errorText()));
            QCOMPARE(*out.value, plain);
        } else if (failure == "auth") {
            QVERIFY2(out.failedWith<AuthenticationError>(), qPrintable(out.errorText()));
        } else {
            QVERIFY2(out.failedWith<FormatError>(), qPrintable(out.errorText()));
            // mid(7) drops the prefix "format:", so "format:Base64" looks for "Base64". A part of
            // the message is enough.
            QVERIFY2(out.errorText().contains(failure.mid(7)), qPrintable(out.errorText()));
        }
    }

    void decodeProxyPayload_data() {
        QTest::addColumn<QByteArray>("data");     // JSON of the envelope's data
        QTest::addColumn<QByteArray>("expected"); // JSON of the result; empty = failure
        // Base64 contains no quotes or backslashes, so the sealed text can be put into the JSON
        // without escaping.
        const auto encrypted = [](const QByteArray &plain) {
            return "{\"encrypted\":\"" + sealing::sealPayload(plain).toLatin1() + "\"}";
        };
        QTest::newRow("plain page object passes") << QByteArray(R"({"items":[],"has_more":false})")
                                                  << QByteArray(R"({"items":[],"has_more":false})");
        QTest::newRow("plain array passes") << QByteArray("[1,2]") << QByteArray("[1,2]");
        QTest::newRow("encrypted object")
            << encrypted(R"({"items":[{"id":1}]})") << QByteArray(R"({"items":[{"id":1}]})");
        QTest::newRow("encrypted array") << encrypted("[3]") << QByteArray("[3]");
        // The decrypted value looks like an encrypted one again. Decoding it a second time would
        // fail on "x", so it must be returned as it is.
        QTest::newRow("decrypted once only")
            << encrypted(R"({"encrypted":"x"})") << QByteArray(R"({"encrypted":"x"})");
        // An "encrypted" member that is not text is a failure; the object must not pass through as
        // a plain page.
        QTest::newRow("encrypted null") << QByteArray(R"({"encrypted":null})") << QByteArray();
        QTest::newRow("encrypted number") << QByteArray(R"({"encrypted":5})") << QByteArray();
        QTest::newRow("decrypted text not JSON") << encrypted("not json") << QByteArray();
        // Starts with a complete array, [1], so a parser that stopped after the first value would
        // wrongly accept it.
        QTest::newRow("decrypted JSON with trailing text") << encrypted("[1]],[2") << QByteArray();
        // Four Base64 characters give three bytes, well under the 28 a message needs.
        QTest::newRow("undecryptable") << QByteArray(R"({"encrypted":"AAAA"})") << QByteArray();
    }
    void decodeProxyPayload() {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, expected);
        // Wrapping the text in brackets and taking the first element gives a QJsonValue for
        // objects and arrays alike.
        const QJsonValue input = QJsonDocument::fromJson("[" + data + "]").array().at(0);
        const auto out = runTask(httpConnection::_decodeProxyPayload(input));
        QVERIFY(out.finished);
        if (expected.isEmpty()) {
            QVERIFY(out.error);
            // A payload that cannot be decoded must end in an error, but not in one that counts as
            // an answer from the API.
            QVERIFY(!out.apiError());
        } else {
            QVERIFY2(out.ok(), qPrintable(out.errorText()));
            // Parsed values are compared, so spacing and the order of members do not matter.
            QCOMPARE(*out.value, QJsonDocument::fromJson("[" + expected + "]").array().at(0));
        }
    }
};

QTEST_GUILESS_MAIN(TestSecure)
#include "tst_secure.moc"

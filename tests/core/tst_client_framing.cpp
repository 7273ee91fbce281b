// Byte-level framing of service requests: form encoding, the signed base string, the
// signature, the common headers and the rnd field.
#include "build_settings.h"
#include "client/crypto.h"
#include "client/http_connection.h"

#include <QSet>
#include <QtTest>

// Pins the exact bytes of a service request by calling the builder functions of httpConnection
// directly, with no server involved. One field list takes two paths: _formBody keeps the order
// given, while _signatureBase sorts by name, applies the same escaping and appends "|" and the
// time in seconds. _signature then turns that base and a key into hex text. The signed-headers
// test is the one that makes a client object, with a fixed clock so that the timestamp is known in
// advance.
class TestClientFraming : public QObject {
    Q_OBJECT

private:
    // The request of the worked example, fields in the order the body carries them.
    static FormFields workedExample() {
        return {{"page", "2"}, {"per_page", "20"},    {"sort", "time"},
                {"var", "1"},  {"platform", "linux"}, {"rnd", "abcdef"}};
    }

private Q_SLOTS:
    void workedExample_bodyBaseAndSignature() {
        const FormFields fields = workedExample();
        QCOMPARE(httpConnection::_formBody(fields),
                 QByteArray("page=2&per_page=20&sort=time&var=1&platform=linux&rnd=abcdef"));
        const QByteArray base = httpConnection::_signatureBase(fields, 1700000000);
        // The sort moves platform and rnd ahead of sort and var, so a base built in body order
        // fails here.
        QCOMPARE(base, QByteArray("page=2&per_page=20&platform=linux&rnd=abcdef&sort=time&var=1|1700000000"));
        // Expected value computed with `openssl dgst -sha256 -hmac <key>`; the key text
        // itself (64 characters) is the HMAC key, its digits are not decoded.
        QCOMPARE(httpConnection::_signature(
                     base, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"),
                 QByteArray("97d31bbe5c43ca7eb5e1892157d3912737117e098000ec2d9e37981aec7f1907"));
    }

    void signedHeaders_useBuiltInKeyAndWholeSeconds_data() {
        QTest::addColumn<qint64>("clockMs");
        QTest::addColumn<QByteArray>("timestamp");
        QTest::newRow("exact second") << qint64(1700000000000) << QByteArray("1700000000");
        QTest::newRow("rounded down") << qint64(1700000000999) << QByteArray("1700000000");
        // The division rounds towards minus infinity: -1 ms lies in second -1. Plain integer
        // division (-1 / 1000) would give 0.
        QTest::newRow("before the epoch") << qint64(-1) << QByteArray("-1");
    }
    void signedHeaders_useBuiltInKeyAndWholeSeconds() {
        QFETCH(qint64, clockMs);
        QFETCH(QByteArray, timestamp);
        httpConnection client;
        client.setClock([clockMs] { return clockMs; });
        const HeaderList headers = client._signedHeaders(workedExample());
        QCOMPARE(headers.size(), 2);
        QCOMPARE(headers[0].first, QByteArray("X-Signature"));
        QCOMPARE(headers[1], (QPair<QByteArray, QByteArray>("X-Timestamp", timestamp)));
        // Built by hand from the same timestamp the header must show, so a signature made over a
        // second, different clock reading does not match.
        const QByteArray base = "page=2&per_page=20&platform=linux&rnd=abcdef&sort=time&var=1|" + timestamp;
        QCOMPARE(headers[0].second, crypto::hmacSha256(BuildSettings::signingKey(), base).toHex());
        QCOMPARE(BuildSettings::signingKey().size(), 64);
    }

    void formEncode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("unreserved kept") << "AZaz09-._~" << QByteArray("AZaz09-._~");
        // As a space becomes "+", a literal plus has to be escaped to %2B (two rows below) to stay
        // distinct.
        QTest::newRow("space") << "a b" << QByteArray("a+b");
        QTest::newRow("slash") << "a/b" << QByteArray("a%2Fb");
        QTest::newRow("plus, ampersand, equals") << "+&=" << QByteArray("%2B%26%3D");
        // The star is escaped and the tilde above is kept, the reverse of what browsers do for
        // forms, so a stock form encoder is no drop-in replacement.
        QTest::newRow("star and percent") << "*%" << QByteArray("%2A%25");
        QTest::newRow("two-byte letter") << QString::fromUtf8("é") << QByteArray("%C3%A9");
        QTest::newRow("Persian word") << QString::fromUtf8("سلام") << QByteArray("%D8%B3%D9%84%D8%A7%D9%85");
        // QString holds this character as two UTF-16 units; they must be joined into one four-byte
        // UTF-8 sequence before the bytes are escaped.
        QTest::newRow("outside the BMP") << QString::fromUtf8("😀") << QByteArray("%F0%9F%98%80");
        QTest::newRow("line feed") << "a\nb" << QByteArray("a%0Ab");
        QTest::newRow("empty") << "" << QByteArray("");
    }
    void formEncode() {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(httpConnection::_formEncode(text), encoded);
    }

    void baseString_encodesLikeTheBody() {
        const FormFields fields{{"feed", "a b/c é"}, {"var", "1"}};
        QCOMPARE(httpConnection::_formBody(fields), QByteArray("feed=a+b%2Fc+%C3%A9&var=1"));
        QCOMPARE(httpConnection::_signatureBase(fields, 5), QByteArray("feed=a+b%2Fc+%C3%A9&var=1|5"));
    }

    void baseString_sortsNamesByUtf16CodeUnits() {
        // U+FF5A sorts after U+1F600 by code point but before it by UTF-16 code unit
        // (0xFF5A > 0xD83D); upper case sorts before lower case.
        const QString fullwidth = QString(QChar(0xFF5A));
        const QString emoji = QString::fromUtf8("😀");
        const FormFields fields{{fullwidth, "1"}, {"b", "2"}, {emoji, "3"}, {"a", "4"}, {"B", "5"}};
        // Sorting works on the raw names. Sorted after escaping, both non-ASCII names would come
        // first, since "%" (0x25) is below "B" (0x42).
        QCOMPARE(httpConnection::_signatureBase(fields, 7),
                 "B=5&a=4&b=2&" + httpConnection::_formEncode(emoji) + "=3&" +
                     httpConnection::_formEncode(fullwidth) + "=1|7");
    }

    void baseString_withOnlyTheCommonFields() {
        const FormFields fields{{"var", "1"}, {"platform", "linux"}, {"rnd", "YZ[\\]^"}};
        QCOMPARE(httpConnection::_signatureBase(fields, 1700000000),
                 QByteArray("platform=linux&rnd=YZ%5B%5C%5D%5E&var=1|1700000000"));
    }

    void getHeader_isContentTypeThenUserAgent() {
        const HeaderList expected{
            {"content-type", "application/x-www-form-urlencoded"},
            {"User-Agent", "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:25.0) Gecko/20100101 Firefox/25.0"}};
        QCOMPARE(httpConnection::getHeader(), expected);
    }

    void randomString_drawsSixCharactersFromYToLowerY() {
        QSet<QChar> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString rnd = httpConnection::_randomString();
            QCOMPARE(rnd.size(), 6);
            for (const QChar c : rnd) {
                // 89 is "Y" and 121 is "y", so "z" and "A" to "X" are outside, while the
                // punctuation between "Z" and "a" is inside.
                QVERIFY2(c.unicode() >= 89 && c.unicode() <= 121, qPrintable(rnd));
                seen.insert(c);
            }
        }
        // Both ends of the range are reachable (12000 draws leave a character out with
        // a probability far below 1e-100).
        QVERIFY(seen.contains(QChar('Y')));
        QVERIFY(seen.contains(QChar('y')));
        // The backtick (96) sits just before "a" and shows that the draw is not limited to
        // letters.
        QVERIFY(seen.contains(QChar('`')));
    }
};

QTEST_GUILESS_MAIN(TestClientFraming)
#include "tst_client_framing.moc"

// MTProto proxy records and pages as the service sends them, the secret normalisation
// and the tg://proxy link.
#include "catalogue/display_text.h"
#include "catalogue/errors.h"
#include "catalogue/mtproto_secret.h"
#include "catalogue/proxy.h"
#include "client/http_connection.h"
#include "sealing.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

namespace {
// Takes a bare JSON value, which QJsonDocument::fromJson would refuse at the top level, by
// wrapping it in an array and taking element 0. So "5" parses to a number, and text that is not
// JSON gives an undefined value instead of an error.
QJsonValue parse(const QByteArray &json) {
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}
// The complete record's members as raw JSON text, so that literals such as 7.0 reach the
// parser exactly as written.
const QList<QPair<QByteArray, QByteArray>> kMembers{{"id", "7"},
                                                    {"address", R"("p.example")"},
                                                    {"secret", R"("ee00112233445566778899aabbccddeeff")"},
                                                    {"port", "443"},
                                                    {"percent", "87"},
                                                    {"generation", R"("g2")"},
                                                    {"created_at", R"("2024-05-01T10:00:00Z")"}};
// The record with `key` set to the raw `value`, or removed when `value` is null.
QByteArray with(const QByteArray &key, const QByteArray &value) {
    // A null QByteArray and the text "null" mean different things here: with("port", {}) leaves
    // the member out, while with("port", "null") writes "port":null. A key that is not in kMembers
    // matches nothing, so the record comes back complete.
    QByteArrayList parts;
    for (const auto &[k, v] : kMembers) {
        if (k != key)
            parts << "\"" + k + "\":" + v;
        else if (!value.isNull())
            parts << "\"" + k + "\":" + value;
    }
    return "{" + parts.join(',') + "}";
}
// The empty key matches no member, so this is the full record. It reads kMembers during static
// initialisation, so it has to stay below that list in the same source file.
const QByteArray kGood = with("", {});
} // namespace

// Qt Test runs each slot once for every row that its _data twin adds, and a slot without a twin
// once. The rows feed raw JSON or text to the catalogue functions and compare the outcome. Types
// named in QFETCH must match those given to addColumn, or the fetch aborts the run.
class TestProxyRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void proxyFromMap_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("port");
        // The port column holds the expected text, because a record keeps its port as a string
        // whether the JSON had 443 or "443".
        QTest::newRow("complete") << kGood << true << "443";
        QTest::newRow("port as string") << with("port", R"("443")") << true << "443";
        // A fractional port is kept as written, "443.5", and does not fail the record, unlike a
        // fractional id or percent further down.
        QTest::newRow("port as fraction") << with("port", "443.5") << true << "443.5";
        // This row and the next three show that created_at cannot fail a record: absent, null,
        // unreadable text and a wrong type are all accepted.
        QTest::newRow("created_at absent") << with("created_at", {}) << true << "443";
        QTest::newRow("created_at null") << with("created_at", "null") << true << "443";
        QTest::newRow("created_at unreadable") << with("created_at", R"("yesterday")") << true << "443";
        QTest::newRow("created_at a number") << with("created_at", "5") << true << "443";
        // From here on the records must be refused. The port column is unused for them and stays
        // empty.
        QTest::newRow("id missing") << with("id", {}) << false << "";
        QTest::newRow("id as string") << with("id", R"("7")") << false << "";
        QTest::newRow("id fractional") << with("id", "7.5") << false << "";
        // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold, so it has
        // to be refused and not wrapped or rounded.
        QTest::newRow("id beyond 64 bits") << with("id", "9223372036854775808") << false << "";
        QTest::newRow("address a number") << with("address", "1") << false << "";
        QTest::newRow("secret null") << with("secret", "null") << false << "";
        QTest::newRow("percent missing") << with("percent", {}) << false << "";
        // The percentage must be a whole number: 87.5 is an error and is not rounded to 87 or 88.
        QTest::newRow("percent fractional") << with("percent", "87.5") << false << "";
        QTest::newRow("generation missing") << with("generation", {}) << false << "";
        QTest::newRow("generation a number") << with("generation", "2") << false << "";
        QTest::newRow("port missing") << with("port", {}) << false << "";
        QTest::newRow("port null") << with("port", "null") << false << "";
    }
    void proxyFromMap() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(QString, port);
        const QJsonObject map = QJsonDocument::fromJson(json).object();
        if (!valid) {
            // fromMap reports a bad record by throwing FormatError. The return is needed because
            // the comparisons below would call fromMap again and let the exception escape.
            QVERIFY_THROWS_EXCEPTION(FormatError, Proxy::fromMap(map));
            return;
        }
        const Proxy p = Proxy::fromMap(map);
        // These values are fixed because the valid rows change nothing but port and created_at.
        // The parsed creation time is not looked at here; createdAt() covers the text format.
        QCOMPARE(p.id, 7);
        QCOMPARE(p.address, QString("p.example"));
        QCOMPARE(p.secret, QString("ee00112233445566778899aabbccddeeff"));
        QCOMPARE(p.port, port);
        QCOMPARE(p.percent, 87);
    }

    void createdAt_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid = none
        const QDate day(2024, 5, 1);
        // Text without a zone is taken as local time, so the expected value is built without a
        // time spec.
        QTest::newRow("blank separator, local") << "2024-05-01 10:00:00" << QDateTime(day, QTime(10, 0));
        QTest::newRow("T separator, UTC") << "2024-05-01T10:00:00Z" << QDateTime(day, QTime(10, 0), Qt::UTC);
        // An offset is subtracted to reach UTC: 10:00:00.250 at +03:30 is 06:30:00.250, with the
        // milliseconds kept.
        QTest::newRow("fraction and offset")
            << "2024-05-01T10:00:00.250+03:30" << QDateTime(day, QTime(6, 30, 0, 250), Qt::UTC);
        // Subtracting a negative offset can cross midnight: 22:15 at -0200 is 00:15 UTC on the
        // following day.
        QTest::newRow("negative offset without colon")
            << "2024-05-01T22:15:00-0200" << QDateTime(QDate(2024, 5, 2), QTime(0, 15), Qt::UTC);
        QTest::newRow("date only") << "2024-05-01" << QDateTime(day, QTime(0, 0));
        QTest::newRow("compact") << "20240501T100000Z" << QDateTime(day, QTime(10, 0), Qt::UTC);
        QTest::newRow("word") << "yesterday" << QDateTime();
        // The shape is right but the day does not exist, as February 2024 ends on the 29th. It
        // must give none and not roll over into March.
        QTest::newRow("impossible date") << "2024-02-30 10:00:00" << QDateTime();
        QTest::newRow("trailing text") << "2024-05-01 10:00:00 UTC" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        // "$" alone would let these through before a final newline.
        QTest::newRow("date, trailing newline") << "2024-05-01\n" << QDateTime();
        QTest::newRow("date-time, trailing newline") << "2024-05-01 10:00:00Z\n" << QDateTime();
    }
    void createdAt() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = parseIsoDateTime(text);
        // An invalid expected value stands for "no result", so presence is compared first and the
        // optional is dereferenced only when it holds something. QDateTime equality compares
        // moments, so the time spec of the result may differ from the expected one.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(*parsed, expected);
    }

    void page_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("items"); // -1 = the page fails
        QTest::addColumn<bool>("hasMore");
        const QByteArray item = kGood;
        // The second record differs in its id alone, 8 instead of 7. The counters page, per_page
        // and total are part of the payload but are not checked afterwards.
        QTest::newRow("has_more true") << R"({"items":[)" + item + "," + with("id", "8") +
                                              R"(],"page":1,"per_page":20,"has_more":true,"total":41})"
                                       << 2 << true;
        QTest::newRow("has_more absent") << R"({"items":[)" + item + "]}" << 1 << false;
        // Null counts as absent for the counters and for has_more, so the page is valid, empty and
        // has no successor.
        QTest::newRow("has_more null, counters null")
            << QByteArray(R"({"items":[],"page":null,"per_page":null,"total":null,"has_more":null})") << 0
            << false;
        // A bare array is accepted as a page too. It has no place for has_more, so that reads as
        // false.
        QTest::newRow("bare array") << "[" + item + "]" << 1 << false;
        // The empty payload is a marker: page() swaps it for a sealed one, and the result must
        // equal that of the plain bare array above.
        QTest::newRow("encrypted bare array") << QByteArray() << 1 << false; // filled in below
        // A page is all or nothing: one record without its generation fails it, although the other
        // record is good.
        QTest::newRow("one bad proxy fails the page")
            << R"({"items":[)" + item + "," + with("generation", {}) + R"(],"has_more":true})" << -1 << false;
        QTest::newRow("one bad element in a bare array") << "[" + item + ",3]" << -1 << false;
        QTest::newRow("items missing") << QByteArray(R"({"has_more":true})") << -1 << false;
        QTest::newRow("items an object") << QByteArray(R"({"items":{}})") << -1 << false;
        // A counter may be null or absent, but a present one of the wrong type fails the page even
        // when the item list is fine.
        QTest::newRow("page as string") << QByteArray(R"({"items":[],"page":"1"})") << -1 << false;
        QTest::newRow("has_more as string") << QByteArray(R"({"items":[],"has_more":"true"})") << -1 << false;
        QTest::newRow("payload a number") << QByteArray("5") << -1 << false;
    }
    void page() {
        QFETCH(QByteArray, payload);
        QFETCH(int, items);
        QFETCH(bool, hasMore);
        if (payload.isEmpty()) // an encrypted payload holding a bare array
            payload = "{\"encrypted\":\"" + sealing::sealPayload("[" + kGood + "]").toLatin1() + "\"}";
        // The checks on the outcome go in order: that the task ended at all, then whether it
        // failed with the right type, then its value. out.value is dereferenced only after ok()
        // has held.
        const auto out = runTask(httpConnection::_decodeProxyPage(parse(payload)));
        QVERIFY(out.finished);
        if (items < 0) {
            QVERIFY2(out.failedWith<FormatError>(), qPrintable(out.errorText()));
            return;
        }
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QCOMPARE(out.value->items.size(), items);
        QCOMPARE(out.value->hasMore, hasMore);
    }

    void normalizeMtprotoSecret_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("expected");
        // Both letter cases are used on purpose in the digits, so a result that changed their case
        // would not compare equal.
        const QString hex32 = "0123456789abcdef0123456789ABCDEF";
        // The prefix is dropped when exactly 32 hex digits follow it, in any mix of upper and
        // lower case: 34 characters become 32.
        QTest::newRow("ee + 32 hex") << "ee" + hex32 << hex32;
        QTest::newRow("EE + 32 hex") << "EE" + hex32 << hex32;
        QTest::newRow("eE + 32 hex") << "eE" + hex32 << hex32;
        // The dd prefix is kept even with 32 digits behind it.
        QTest::newRow("dd + 32 hex") << "dd" + hex32 << "dd" + hex32;
        // With 34 digits after the prefix nothing is removed; the secret is returned whole and not
        // cut to 32.
        QTest::newRow("ee + 34 hex") << "ee" + hex32 + "00"
                                     << "ee" + hex32 + "00";
        QTest::newRow("ee + 31 hex + g") << "ee" + hex32.left(31) + "g"
                                         << "ee" + hex32.left(31) + "g";
        // The newline makes up the 32nd character, so a pattern that tolerates a final newline or
        // counts characters without checking them would give itself away here.
        QTest::newRow("ee + 31 hex + newline") << "ee" + hex32.left(31) + "\n"
                                               << "ee" + hex32.left(31) + "\n";
        QTest::newRow("32 hex") << hex32 << hex32;
        QTest::newRow("empty") << ""
                               << "";
    }
    void normalizeMtprotoSecret() {
        QFETCH(QString, secret);
        QFETCH(QString, expected);
        // The leading :: is required. Inside the class the plain name means this slot, which takes
        // no arguments and hides the free function.
        QCOMPARE(::normalizeMtprotoSecret(secret), expected);
    }

    void tgLink_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("link");
        // The link carries the normalised secret: the ee in front of the 32 digits is gone.
        QTest::newRow("normalised secret")
            << "p.example"
            << "443"
            << "ee0123456789abcdef0123456789abcdef"
            << "tg://proxy?server=p.example&port=443&secret=0123456789abcdef0123456789abcdef";
        // Colons in an IPv6 address and the characters + / = of a base64 secret stay as they are.
        QTest::newRow("ordinary values unchanged")
            << "2001:db8::1"
            << "8443"
            << "dd0123+/="
            << "tg://proxy?server=2001:db8::1&port=8443&secret=dd0123+/=";
        // An & inside a value would start a new parameter, so it becomes %26, and a space becomes
        // %20. The = after it may stay, since a query item is split at its first = sign.
        QTest::newRow("separators encoded")
            << "1.2.3.4&server=6.6.6.6"
            << "8 443"
            << "dd&x"
            << "tg://proxy?server=1.2.3.4%26server=6.6.6.6&port=8%20443&secret=dd%26x";
        // A raw # would start the fragment and take port and secret out of the query.
        QTest::newRow("fragment encoded") << "h#frag"
                                          << "443"
                                          << "dd00"
                                          << "tg://proxy?server=h%23frag&port=443&secret=dd00";
    }

    // Whatever a community list holds, the link carries exactly the three values given.
    void linkValuesReadBackExactly_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::newRow("second server") << "1.2.3.4&server=6.6.6.6"
                                       << "443";
        // Left unencoded, this port would add a second secret to the link, which the one-element
        // comparison of secret would reveal.
        QTest::newRow("fragment") << "h#frag"
                                  << "443&secret=ee";
        // These values look already encoded but are literal text. Their % signs must be encoded
        // too, or they would read back as "a&b" and "443".
        QTest::newRow("percent") << "a%26b"
                                 << "%34%34%33";
        QTest::newRow("other scripts") << QString::fromUtf8("\u0645\u062b\u0627\u0644.example") << "443";
    }
    void linkValuesReadBackExactly() {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QString link = tgProxyLink(address, port, QStringLiteral("dd00"));
        link.replace(QStringLiteral("tg://"), QStringLiteral("https://tg/"));
        const QUrlQuery query{QUrl(link)};
        // Fetching all values of a name, and not just the first, is the point: an address that
        // smuggled in a second server parameter would give a list of two.
        QCOMPARE(query.allQueryItemValues(QStringLiteral("server"), QUrl::FullyDecoded),
                 QStringList{address});
        QCOMPARE(query.allQueryItemValues(QStringLiteral("port"), QUrl::FullyDecoded), QStringList{port});
        QCOMPARE(query.allQueryItemValues(QStringLiteral("secret"), QUrl::FullyDecoded), QStringList{"dd00"});
    }

    void addressesLoseReorderingControls() {
        // U+202E forces right-to-left display, so "gro.elpmaxe" would appear as "example.org".
        // Removing the two controls leaves the letters in their stored order, which makes the real
        // address visible.
        QJsonObject map{{"id", 1},          {"address", QString::fromUtf8("\u202Egro.elpmaxe\u2066")},
                        {"secret", "dd00"}, {"port", 443},
                        {"percent", 5},     {"generation", "g"}};
        QCOMPARE(Proxy::fromMap(map).address, QStringLiteral("gro.elpmaxe"));
        // The other kinds of control go as well: the right-to-left mark, the Arabic letter mark
        // and an embedding start.
        QCOMPARE(withoutBidiControls(QString::fromUtf8("a\u200Fb\u061Cc\u202Ad")), QStringLiteral("abcd"));
        QCOMPARE(withoutBidiControls(QStringLiteral("plain.example")), QStringLiteral("plain.example"));
    }
    void tgLink() {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, secret);
        QFETCH(QString, link);
        QCOMPARE(tgProxyLink(address, port, secret), link);
        // The method on Proxy must give the same link as the free function, from just these three
        // fields.
        Proxy p;
        p.address = address;
        p.port = port;
        p.secret = secret;
        QCOMPARE(p.tgLink(), link);
    }

    void sortOrders() {
        // Declaration order matters to the sort menu and to stored choices.
        QCOMPARE(int(ProxySort::score), 0);
        QCOMPARE(int(ProxySort::ping), 1);
        QCOMPARE(int(ProxySort::time), 2);
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The .moc include
// below is required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestProxyRecord)
#include "tst_proxy_record.moc"

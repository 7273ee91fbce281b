/*
 * Checks how a country is picked from a server's hint and its free-text name, and how flags and
 * display names come out of the result. Table-driven tests pair a _data slot, which Qt Test runs
 * first to fill named columns, with a slot that fetches one row at a time. The rows pin a
 * priority: a recognised hint, then a flag in the name, then an upper-case two-letter token, then
 * a country name or alias. A separate test walks the real table and feeds its own values back
 * through detect().
 */
#include "catalogue/v2ray_country.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

class TestV2rayCountry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void detect_data();
    void detect();
    void flagOutsideTable();
    void everyTableNameFindsItsRow();
    void flagFor_data();
    void flagFor();
    void nameFor();
};

void TestV2rayCountry::detect_data() {
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code"); // empty: no country

    // The service's hint: code (any case), flag, then name; never a bare token.
    QTest::newRow("hint code lower-case") << u"de"_s << QString() << u"DE"_s;
    QTest::newRow("hint code padded") << u"  nl "_s << QString() << u"NL"_s;
    // Inside a name, IN is skipped as ambiguous (see the row with "IN DE"), but a hint that
    // consists of the code alone is taken at its word.
    QTest::newRow("hint ambiguous code is still a code") << u"in"_s << QString() << u"IN"_s;
    QTest::newRow("hint alias") << u"Deutschland"_s << QString() << u"DE"_s;
    QTest::newRow("hint English name in capitals") << u"GERMANY"_s << QString() << u"DE"_s;
    QTest::newRow("hint flag") << u"🇯🇵"_s << QString() << u"JP"_s;
    QTest::newRow("hint Persian with Arabic yeh")
        << u"\u0627\u064A\u0631\u0627\u0646"_s << QString() << u"IR"_s;
    QTest::newRow("hint wins over name") << u"FR"_s << u"Germany"_s << u"FR"_s;
    QTest::newRow("hint never read as token") << u"Node-DE-1"_s << QString() << QString();
    QTest::newRow("unknown hint falls back to name") << u"XX"_s << u"Node-DE-1"_s << u"DE"_s;
    QTest::newRow("unknown hint, empty name") << u"XX"_s << QString() << QString();
    QTest::newRow("blank hint and name") << u"  "_s << u" \u200c "_s << QString();

    // Flags in the name
    QTest::newRow("flag then city") << QString() << u"🇳🇱 Amsterdam"_s << u"NL"_s;
    QTest::newRow("flag beats token and name") << QString() << u"DE-1 Germany 🇫🇷"_s << u"FR"_s;
    // Three indicators, A, D and E: pairing starts from the left and gives AD, not DE, and the E
    // is left over.
    QTest::newRow("pair may start at an odd indicator") << QString() << u"x🇦🇩🇪"_s << u"AD"_s;
    QTest::newRow("lone indicator is no flag") << QString() << u"🇩 Node"_s << QString();

    // Upper-case ISO tokens
    QTest::newRow("token") << QString() << u"Node-DE-1"_s << u"DE"_s;
    QTest::newRow("three letters are no token") << QString() << u"DEU server"_s << QString();
    QTest::newRow("ambiguous token skipped") << QString() << u"BE-01"_s << QString();
    QTest::newRow("ambiguous then real token") << QString() << u"IN DE"_s << u"DE"_s;
    // A token needs a table row: XX has none, so the scan goes on to FR. A flag is treated
    // differently, see flagOutsideTable().
    QTest::newRow("token outside table passed over") << QString() << u"XX-FR"_s << u"FR"_s;
    QTest::newRow("other script bounds a token") << QString() << u"سرورDE۱"_s << u"DE"_s;
    QTest::newRow("lower-case pair is no token") << QString() << u"in Iran"_s << u"IR"_s;
    QTest::newRow("UK is no code, then alias uk") << QString() << u"UK-1"_s << u"GB"_s;

    // Names, longest first, as whole words
    QTest::newRow("longer name wins over earlier one") << QString() << u"iran via germany"_s << u"DE"_s;
    QTest::newRow("full name before alias") << QString() << u"United Arab Emirates"_s << u"AE"_s;
    QTest::newRow("alias inside a word") << QString() << u"ukraine-2"_s << u"UA"_s;
    QTest::newRow("digits do not bound Latin") << QString() << u"germany2"_s << u"DE"_s;
    QTest::newRow("letters bound Latin") << QString() << u"xgermany"_s << QString();
    QTest::newRow("non-ASCII letters do not bound Latin") << QString() << u"éfrance"_s << u"FR"_s;
    QTest::newRow("alias with umlaut") << QString() << u"Türkiye 3"_s << u"TR"_s;
    QTest::newRow("Persian name") << QString() << u"سرور آلمان"_s << u"DE"_s;
    QTest::newRow("Persian inside longer word") << QString() << u"عمانی"_s << QString();
    QTest::newRow("Latin next to Persian name") << QString() << u"ایرانVIP"_s << u"IR"_s;
    // Table names in Persian are limited to spaces and U+0600 to U+06FF, which
    // everyTableNameFindsItsRow() checks, so the joiner U+200C in the input must not spoil the
    // comparison.
    QTest::newRow("Hong Kong with ZWNJ") << QString() << u"هنگ\u200cکنگ"_s << u"HK"_s;
    QTest::newRow("Arabic kaf") << QString() << u"\u0643\u0627\u0646\u0627\u062F\u0627"_s << u"CA"_s;
    QTest::newRow("Persian alias") << QString() << u"سرور انگلیس"_s << u"GB"_s;
}

void TestV2rayCountry::detect() {
    QFETCH(QString, hint);
    QFETCH(QString, name);
    QFETCH(QString, code);
    const std::optional<V2rayCountry> country = V2rayCountry::detect(hint, name);
    QCOMPARE(country ? country->code : QString(), code);
}

// A flag counts even when its code has no table row; the result is then built from the code
// itself, with GL filling both names and no aliases.
void TestV2rayCountry::flagOutsideTable() {
    const QString greenland = u"🇬🇱"_s;
    const std::optional<V2rayCountry> c = V2rayCountry::detect({}, u"Nuuk "_s + greenland);
    QVERIFY(c);
    QCOMPARE(c->code, u"GL"_s);
    QCOMPARE(c->nameEn, u"GL"_s);
    QCOMPARE(c->nameFa, u"GL"_s);
    QVERIFY(c->aliases.isEmpty());
    QCOMPARE(c->flag(), greenland);
}

// Each row is found again from its code, its flag and each of its names, so a typo in the
// table or a name shadowed by another shows up here.
void TestV2rayCountry::everyTableNameFindsItsRow() {
    QSet<QString> codes;
    for (const V2rayCountry &row : V2rayCountry::table()) {
        QVERIFY2(!codes.contains(row.code), qPrintable(row.code));
        codes.insert(row.code);
        for (const QChar c : row.nameFa)
            QVERIFY2(c == u' ' || (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF), qPrintable(row.code));

        // value_or() turns a miss into a default row, so a failure is reported as a mismatch
        // instead of reading an empty optional.
        QCOMPARE(V2rayCountry::detect(row.code.toLower(), {}).value_or(V2rayCountry()), row);
        QCOMPARE(V2rayCountry::detect({}, u"srv "_s + row.flag()).value_or(V2rayCountry()), row);
        QStringList names = row.aliases;
        names << row.nameEn << row.nameFa;
        for (const QString &n : std::as_const(names)) {
            QCOMPARE(V2rayCountry::detect(n, {}).value_or(V2rayCountry()), row);
            // The name must also be found inside a longer text; digits and dashes around it do not
            // block a whole-word match.
            QCOMPARE(V2rayCountry::detect({}, u"1-"_s + n + u"-2"_s).value_or(V2rayCountry()), row);
        }
    }
    QCOMPARE(V2rayCountry::table().first().code, u"IR"_s);
    QCOMPARE(V2rayCountry::table().last().nameFa, u"تونس"_s);
}

void TestV2rayCountry::flagFor_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("flag");

    // Two ASCII letters map to two regional indicators: U is 20 places after A, so it becomes
    // U+1F1E6 + 20 = U+1F1FA.
    QTest::newRow("us") << u"us"_s << u"🇺🇸"_s;
    QTest::newRow("DE") << u"DE"_s << u"🇩🇪"_s;
    QTest::newRow("outside table") << u"gl"_s << u"🇬🇱"_s;
    QTest::newRow("digit") << u"U1"_s << u"🌐"_s;
    QTest::newRow("three letters") << u"USA"_s << u"🌐"_s;
    QTest::newRow("one letter") << u"U"_s << u"🌐"_s;
    QTest::newRow("empty") << QString() << u"🌐"_s;
    QTest::newRow("non-ASCII letters") << u"éa"_s << u"🌐"_s;
    // Two characters go in, but upper-casing makes ASS, three, so the result must be the globe and
    // not a flag made from the first two.
    QTest::newRow("sharp s grows when upper-cased") << u"aß"_s << u"🌐"_s;
}

void TestV2rayCountry::flagFor() {
    QFETCH(QString, code);
    QFETCH(QString, flag);
    QCOMPARE(V2rayCountry::flagFor(code), flag);
}

void TestV2rayCountry::nameFor() {
    const std::optional<V2rayCountry> germany = V2rayCountry::detect(u"DE"_s, {});
    QVERIFY(germany);
    QCOMPARE(germany->nameFor(u"fa"_s), u"آلمان"_s);
    // Arabic shares the script with Persian, yet gets the English name, as English itself does.
    QCOMPARE(germany->nameFor(u"ar"_s), u"Germany"_s);
    QCOMPARE(germany->nameFor(u"en"_s), u"Germany"_s);
}

QTEST_APPLESS_MAIN(TestV2rayCountry)
#include "tst_v2ray_country.moc"

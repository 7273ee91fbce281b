/*
 * Checks the texts a history row is made of: how long ago it happened, what was done, and a label
 * derived from the link, as well as whether a tap copies the link or opens it. The functions under
 * test take their input as arguments, but their wording follows the language set in
 * AppTranslations, which the whole process shares. English is therefore set once before the first
 * test, and the one test that switches languages puts it back before its checks. Nearly everything
 * is a table of inputs beside the expected text.
 */
#include "activity/format.h"
#include "activity/link_label.h"
#include "catalogue/v2ray_link.h"
#include "i18n/app_translations.h"

#include <QTest>

class TestActivityFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test; the expected texts written out below are the English
    // wordings.
    void initTestCase() { AppTranslations::setLanguage("en"); }

    void relativeTimeBoundaries_data() {
        // Times are in microseconds. An hour is 3'600'000'000 of them, more than 32 bits hold,
        // hence qint64.
        constexpr qint64 s = 1'000'000, m = 60 * s, h = 60 * m;
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(0) << "just now";
        QTest::newRow("59 s") << 59 * s << "just now";
        // 59'999'999 microseconds: one short of a minute still counts as no minute at all.
        QTest::newRow("60 s less a microsecond") << m - 1 << "just now";
        QTest::newRow("60 s") << m << "1 m ago";
        // Units are cut off, not rounded: 3599 seconds stay "59 m ago", and 47 hours further down
        // are one day.
        QTest::newRow("59 min 59 s") << 59 * m + 59 * s << "59 m ago";
        QTest::newRow("60 min") << h << "1 h ago";
        QTest::newRow("23 h 59 min") << 23 * h + 59 * m << "23 h ago";
        QTest::newRow("24 h") << 24 * h << "1 d ago";
        QTest::newRow("47 h") << 47 * h << "1 d ago";
        QTest::newRow("48 h") << 48 * h << "2 d ago";
        // An entry dated after `now`, as when the clock has been set back, must not give a
        // negative count.
        QTest::newRow("30 s ahead") << -30 * s << "just now";
        QTest::newRow("2 h ahead") << -2 * h << "just now";
    }
    void relativeTimeBoundaries() {
        QFETCH(qint64, elapsed);
        QFETCH(QString, text);
        // A fixed present instead of the clock, so each boundary is hit to the microsecond on
        // every run.
        const qint64 now = 1'700'000'000'000'000;
        QCOMPARE(relativeTime(now - elapsed, now), text);
    }

    void anEntryWithoutTimeReadsAsTheEpoch() {
        // A stored entry without "ts" is dated at the epoch: a large day count, no overflow.
        const qint64 now = 1'700'000'000'000'000;
        // 1'700'000'000'000'000 divided by the 86'400'000'000 microseconds of a day is 19675.9,
        // cut to 19675.
        QCOMPARE(relativeTime(0, now), QString("19675 d ago"));
        // About 100 million days before the epoch. The difference from `now` is some 8.64e18,
        // still below the qint64 limit of about 9.22e18, so the subtraction does not overflow.
        QCOMPARE(relativeTime(-8'640'000'000'000'000'000, now).endsWith(" d ago"), true);
    }

    void kindLabels_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("copy") << "copy"
                              << "Copied";
        QTest::newRow("share") << "share"
                               << "Shared";
        QTest::newRow("qr") << "qr"
                            << "QR shown";
        QTest::newRow("launch") << "launch"
                                << "Applied";
        // A kind outside the known ones reads like "launch", so a row never lacks a text; the
        // match is exact, so "COPY" ends here too.
        QTest::newRow("unknown") << "print"
                                 << "Applied";
        QTest::newRow("case matters") << "COPY"
                                      << "Applied";
        QTest::newRow("empty") << ""
                               << "Applied";
    }
    void kindLabels() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QCOMPARE(kindLabel(kind), text);
    }

    void linkLabels_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("label");
        QTest::newRow("tg proxy") << "tg://proxy?server=1.2.3.4&port=443&secret=ee00"
                                  << "1.2.3.4:443";
        QTest::newRow("tg proxy without server") << "tg://proxy?port=443"
                                                 << "MTProto proxy";
        // Without a port the host stands alone, with no trailing colon.
        QTest::newRow("tg proxy without port") << "tg://proxy?server=5.6.7.8"
                                               << "5.6.7.8";
        // An empty server counts as a missing one; otherwise the label would be ":443".
        QTest::newRow("tg proxy with an empty server") << "tg://proxy?server=&port=443"
                                                       << "MTProto proxy";
        QTest::newRow("tg socks") << "tg://socks?server=h.example&port=1080"
                                  << "h.example:1080";
        // The port comes first here: parameters are found by name, not by position.
        QTest::newRow("https proxy link") << "https://t.me/proxy?port=8443&server=p.example"
                                          << "p.example:8443";
        // The percent escape %2E is decoded to a dot before the label is made.
        QTest::newRow("encoded server") << "tg://proxy?server=a%2Eb.example&port=1"
                                        << "a.b.example:1";
        QTest::newRow("tg without query") << "tg://resolve?domain=x"
                                          << "MTProto proxy";
        QTest::newRow("socks5") << "socks5://x"
                                << "SOCKS5 profile";
        QTest::newRow("https page") << "https://example.com/a"
                                    << "HTTPS profile";
        // Twelve characters is the longest scheme that is named; the next row has thirteen and
        // gets the general wording.
        QTest::newRow("12-character scheme") << "abcdefghijkl://x"
                                             << "ABCDEFGHIJKL profile";
        QTest::newRow("13-character scheme") << "abcdefghijklm://x"
                                             << "Connection profile";
        QTest::newRow("long scheme") << "averyverylongscheme://x"
                                     << "Connection profile";
        // With no "://" the whole text is taken as the scheme, so "hello" gives "HELLO".
        QTest::newRow("no scheme") << "hello"
                                   << "HELLO profile";
        QTest::newRow("empty") << ""
                               << "Connection profile";
        QTest::newRow("nothing before the separator") << "://x"
                                                      << "Connection profile";
    }
    void linkLabels() {
        QFETCH(QString, url);
        QFETCH(QString, label);
        QCOMPARE(labelForUrl(url), label);
    }

    void v2rayProfilesTakeTheParsersLabel_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("vless") << "vless://uuid@example.com:443?type=ws&security=tls#Name";
        QTest::newRow("trojan") << "trojan://pw@1.2.3.4:8443";
        // A payload that cannot be decoded must still give a link with a label, as the test
        // requires tryParse() to succeed for each row.
        QTest::newRow("malformed vmess") << "vmess://not-base64!!";
        QTest::newRow("empty vmess") << "vmess://";
        QTest::newRow("hy2") << "hy2://pw@h.example:443";
        QTest::newRow("json configuration")
            << R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"a.example","port":443}]}}]})";
    }
    void v2rayProfilesTakeTheParsersLabel() {
        QFETCH(QString, url);
        // The check below has to come before the dereference: a failed QVERIFY leaves the
        // function, so an empty result is never read.
        const auto link = V2rayLink::tryParse(url);
        QVERIFY(link);
        QCOMPARE(labelForUrl(url), link->historyLabel());
        // Shows that the label is not the "<SCHEME> profile" wording, which the comparison alone
        // would not tell.
        QVERIFY(!labelForUrl(url).endsWith(" profile"));
    }

    // A tap on a history or favourite row opens Telegram links and web pages and copies
    // every other profile, also those the V2Ray list serves but the parser does not list.
    void tapsCopyEveryV2rayProfile_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("copied");
        // Encoded while the table is built, in the URL-safe alphabet and without padding, so the
        // readable form stays visible here.
        const QString ssr =
            "ssr://" + QString::fromLatin1(
                           QByteArray("h.example:8388:origin:aes-256-cfb:plain:cHc/"
                                      "?remarks=")
                               .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        QTest::newRow("tg proxy") << "tg://proxy?server=1.2.3.4&port=443&secret=ee" << false;
        QTest::newRow("tg socks") << "tg://socks?server=h&port=1080" << false;
        QTest::newRow("web proxy link") << "https://t.me/proxy?server=p.example&port=443" << false;
        QTest::newRow("web page") << "https://example.com/a" << false;
        QTest::newRow("no scheme") << "hello" << false;
        QTest::newRow("vmess") << "vmess://not-base64!!" << true;
        // "proxy?" inside a parameter must not make the link pass for a Telegram proxy link.
        QTest::newRow("vless with proxy? in a parameter") << "vless://id@h:443?path=/proxy?x=1" << true;
        QTest::newRow("ssr that decodes") << ssr << true;
        QTest::newRow("ssr that does not decode") << "ssr://not base64!:443" << true;
        QTest::newRow("wireguard") << "wireguard://key@10.0.0.1:51820?publickey=k#WG" << true;
        QTest::newRow("socks5") << "socks5://u:p@h:1080" << true;
        QTest::newRow("json configuration") << R"({"outbounds":[{"protocol":"wireguard"}]})" << true;
    }
    void tapsCopyEveryV2rayProfile() {
        QFETCH(QString, url);
        QFETCH(bool, copied);
        QCOMPARE(isV2rayProfile(url), copied);
    }

    // A stored label worded in one language reads in the current one; labels that are no
    // words (hosts, the parser's labels) and labels from elsewhere stay as stored.
    void storedLabelsFollowTheLanguage_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("storedIn"); // the language the entry was recorded in
        QTest::addColumn<QString>("stored");   // empty: labelForUrl in `storedIn`
        QTest::addColumn<QString>("shownIn");
        QTest::addColumn<QString>("shown"); // empty: labelForUrl in `shownIn`
        QTest::newRow("scheme label, en to fa") << "ssr://not base64!:443"
                                                << "en"
                                                << ""
                                                << "fa"
                                                << "";
        // The expected text is written out, which ties the computed rows to one literal wording.
        QTest::newRow("scheme label, fa to en") << "wireguard://k@h:1"
                                                << "fa"
                                                << ""
                                                << "en"
                                                << "WIREGUARD profile";
        // A scheme with a digit in it must be recognised within the stored text like one made of
        // letters.
        QTest::newRow("scheme with digits, en to ar") << "socks5://x"
                                                      << "en"
                                                      << ""
                                                      << "ar"
                                                      << "";
        QTest::newRow("connection label, ru to ur") << "averyverylongscheme://x"
                                                    << "ru"
                                                    << ""
                                                    << "ur"
                                                    << "";
        QTest::newRow("mtproto label, en to ru") << "tg://proxy?port=443"
                                                 << "en"
                                                 << ""
                                                 << "ru"
                                                 << "";
        QTest::newRow("host label stays") << "tg://proxy?server=1.2.3.4&port=443"
                                          << "en"
                                          << ""
                                          << "fa"
                                          << "1.2.3.4:443";
        // The expected label is computed as the table is built, with English in force, and must
        // equal the one recorded under "fa": the parser's label does not depend on the language.
        QTest::newRow("parser label stays")
            << "vless://id@h.example:443"
            << "fa"
            << ""
            << "en" << V2rayLink::parse("vless://id@h.example:443").historyLabel();
        // The link has a wording of its own, but the stored text is none of its wordings, so it is
        // kept.
        QTest::newRow("other stored text stays") << "socks5://x"
                                                 << "en"
                                                 << "My socks"
                                                 << "fa"
                                                 << "My socks";
    }
    void storedLabelsFollowTheLanguage() {
        QFETCH(QString, url);
        QFETCH(QString, storedIn);
        QFETCH(QString, stored);
        QFETCH(QString, shownIn);
        QFETCH(QString, shown);
        // The order matters: the stored label is made in the language of the recording, and only
        // then is the language switched for showing.
        AppTranslations::setLanguage(storedIn);
        if (stored.isEmpty())
            stored = labelForUrl(url);
        AppTranslations::setLanguage(shownIn);
        // Noted before `shown` is filled in, since afterwards an empty expectation can no longer
        // be told from a given one.
        const bool reworded = shown.isEmpty();
        if (reworded)
            shown = labelForUrl(url);
        const QString result = shownLabel(stored, url);
        // Put back before the checks, because a failing check returns at once and would leave the
        // other tests in a foreign language.
        AppTranslations::setLanguage("en");
        // A row that expects rewording must really cross two wordings.
        QVERIFY(!reworded || shown != stored);
        QCOMPARE(result, shown);
    }
};

QTEST_GUILESS_MAIN(TestActivityFormat)
#include "tst_activity_format.moc"

#include "activity/format.h"
#include "activity/link_label.h"
#include "catalogue/v2ray_link.h"
#include "i18n/app_translations.h"

#include <QTest>

class TestActivityFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTranslations::setLanguage("en"); }

    void relativeTimeBoundaries_data() {
        constexpr qint64 s = 1'000'000, m = 60 * s, h = 60 * m;
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(0) << "just now";
        QTest::newRow("59 s") << 59 * s << "just now";
        QTest::newRow("60 s less a microsecond") << m - 1 << "just now";
        QTest::newRow("60 s") << m << "1 m ago";
        QTest::newRow("59 min 59 s") << 59 * m + 59 * s << "59 m ago";
        QTest::newRow("60 min") << h << "1 h ago";
        QTest::newRow("23 h 59 min") << 23 * h + 59 * m << "23 h ago";
        QTest::newRow("24 h") << 24 * h << "1 d ago";
        QTest::newRow("47 h") << 47 * h << "1 d ago";
        QTest::newRow("48 h") << 48 * h << "2 d ago";
        QTest::newRow("30 s ahead") << -30 * s << "just now";
        QTest::newRow("2 h ahead") << -2 * h << "just now";
    }
    void relativeTimeBoundaries() {
        QFETCH(qint64, elapsed);
        QFETCH(QString, text);
        const qint64 now = 1'700'000'000'000'000;
        QCOMPARE(relativeTime(now - elapsed, now), text);
    }

    void anEntryWithoutTimeReadsAsTheEpoch() {
        // A stored entry without "ts" is dated at the epoch: a large day count, no overflow.
        const qint64 now = 1'700'000'000'000'000;
        QCOMPARE(relativeTime(0, now), QString("19675 d ago"));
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
        QTest::newRow("tg proxy without port") << "tg://proxy?server=5.6.7.8"
                                               << "5.6.7.8";
        QTest::newRow("tg proxy with an empty server") << "tg://proxy?server=&port=443"
                                                       << "MTProto proxy";
        QTest::newRow("tg socks") << "tg://socks?server=h.example&port=1080"
                                  << "h.example:1080";
        QTest::newRow("https proxy link") << "https://t.me/proxy?port=8443&server=p.example"
                                          << "p.example:8443";
        QTest::newRow("encoded server") << "tg://proxy?server=a%2Eb.example&port=1"
                                        << "a.b.example:1";
        QTest::newRow("tg without query") << "tg://resolve?domain=x"
                                          << "MTProto proxy";
        QTest::newRow("socks5") << "socks5://x"
                                << "SOCKS5 profile";
        QTest::newRow("https page") << "https://example.com/a"
                                    << "HTTPS profile";
        QTest::newRow("12-character scheme") << "abcdefghijkl://x"
                                             << "ABCDEFGHIJKL profile";
        QTest::newRow("13-character scheme") << "abcdefghijklm://x"
                                             << "Connection profile";
        QTest::newRow("long scheme") << "averyverylongscheme://x"
                                     << "Connection profile";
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
        QTest::newRow("malformed vmess") << "vmess://not-base64!!";
        QTest::newRow("empty vmess") << "vmess://";
        QTest::newRow("hy2") << "hy2://pw@h.example:443";
        QTest::newRow("json configuration")
            << R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"a.example","port":443}]}}]})";
    }
    void v2rayProfilesTakeTheParsersLabel() {
        QFETCH(QString, url);
        const auto link = V2rayLink::tryParse(url);
        QVERIFY(link);
        QCOMPARE(labelForUrl(url), link->historyLabel());
        QVERIFY(!labelForUrl(url).endsWith(" profile"));
    }
};

QTEST_GUILESS_MAIN(TestActivityFormat)
#include "tst_activity_format.moc"

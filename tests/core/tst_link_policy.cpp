/*
 * Pins down which links LinkPolicy accepts: http, https and tg links with a host come back as a
 * URL, and the other kinds in the table are refused. One table drives the test, and its expected
 * column serves two checks: its text is compared with the URL from openableUrl(), and its being
 * empty or not with the answer of isOpenable().
 */
#include "services/link_policy.h"

#include <QtTest>

class TestLinkPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyWebAndTelegramLinksAreOpened_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected"); // the URL handed over, or empty when refused

        QTest::newRow("https") << "https://t.me/ombrel?start=1"
                               << "https://t.me/ombrel?start=1";
        QTest::newRow("http") << "http://news.example.org/a"
                              << "http://news.example.org/a";
        QTest::newRow("tg proxy") << "tg://proxy?server=1.2.3.4&port=443&secret=dd00"
                                  << "tg://proxy?server=1.2.3.4&port=443&secret=dd00";
        // The scheme is matched without regard to case and comes back in lower case, with the
        // query unchanged.
        QTest::newRow("TG uppercase") << "TG://proxy?server=1.2.3.4&port=443"
                                      << "tg://proxy?server=1.2.3.4&port=443";
        QTest::newRow("HTTPS uppercase") << "HTTPS://example.org/"
                                         << "https://example.org/";
        QTest::newRow("file") << "file:///home/u/.local/share/applications/x.desktop"
                              << "";
        QTest::newRow("desktop file path") << "/usr/share/applications/evil.desktop"
                                           << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("relative path") << "proxy?server=1.2.3.4&port=443"
                                       << "";
        // A host alone is not enough; with no scheme there is nothing to accept.
        QTest::newRow("protocol-relative") << "//example.org/x"
                                           << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("mailto") << "mailto:a@example.org"
                                << "";
        QTest::newRow("v2ray link") << "vless://id@example.org:443"
                                    << "";
        // Without the two slashes, example.org is parsed as a path, so an accepted scheme is left
        // without a host.
        QTest::newRow("scheme without host") << "https:example.org"
                                             << "";
        QTest::newRow("tg without host") << "tg:"
                                         << "";
        QTest::newRow("broken host") << "https://exa mple.org/"
                                     << "";
    }
    void onlyWebAndTelegramLinksAreOpened() {
        QFETCH(QString, link);
        QFETCH(QString, expected);
        const auto url = LinkPolicy::openableUrl(link);
        QCOMPARE(LinkPolicy::isOpenable(link), !expected.isEmpty());
        // A refused link yields no URL, which is mapped to an empty string so that one column
        // covers both outcomes.
        QCOMPARE(url ? url->toString() : QString(), expected);
    }
};

QTEST_GUILESS_MAIN(TestLinkPolicy)
#include "tst_link_policy.moc"

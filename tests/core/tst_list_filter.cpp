/*
 * Drives ListFilterModel over the proxy and v2ray list models and checks which rows it shows for a
 * text and by which signals it gets there. The source is filled with assign(), the filter model
 * wraps it, setFilterText() narrows or widens the view, and shownIds() turns the shown rows into a
 * string such as "1 4" that also fixes their order. The tests that count model resets expect none,
 * since a reset would cost a view the state of rows that stay.
 */
#include "controllers/list_filter_model.h"
#include "controllers/proxy_list_model.h"
#include "controllers/v2ray_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// The secret is the same for all, so rows differ only in id, address and port.
Proxy proxy(qint64 id, const QString &address, const QString &port) {
    Proxy p;
    p.id = id;
    p.address = address;
    p.port = port;
    p.secret = QStringLiteral("ee0123456789abcdef0123456789abcdef");
    return p;
}

QList<Proxy> proxies() {
    return {proxy(1, QStringLiteral("alpha.example.net"), QStringLiteral("443")),
            proxy(2, QStringLiteral("10.0.0.7"), QStringLiteral("8443")),
            proxy(3, QStringLiteral("beta.example.org"), QStringLiteral("443")),
            proxy(4, QStringLiteral("Gamma.Example.NET"), QStringLiteral("2053"))};
}

// Filter words find these rows partly through the link (host, port, type, the name after #) and
// partly through the country code passed beside it. Id 12 is given no country, and id 13 has an
// opaque link that no row of the table expects to be shown.
QList<V2rayConfig> configs() {
    return {
        V2rayConfig::make(10, QStringLiteral("vless://u@de1.host.io:443?type=ws&security=tls#Frankfurt"), 50,
                          std::nullopt, QStringLiteral("DE")),
        V2rayConfig::make(11, QStringLiteral("trojan://pw@nl.host.io:443#Amsterdam"), 50, std::nullopt,
                          QStringLiteral("NL")),
        V2rayConfig::make(12, QStringLiteral("hysteria2://pw@fast.host.io:8443#speedy"), 50),
        V2rayConfig::make(13, QStringLiteral("vmess-like://opaque"), 50),
    };
}

// The template argument names the source model, whose own IdRole is read through the filter.
template <class M> QString shownIds(const ListFilterModel &m) {
    QStringList ids;
    for (int i = 0; i < m.rowCount(); ++i)
        ids << m.data(m.index(i), M::IdRole).toString();
    return ids.join(u' ');
}

} // namespace

class TestListFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void proxyFields_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("ids");
        QTest::newRow("empty shows all") << ""
                                         << "1 2 3 4";
        // Case is ignored, so Gamma.Example.NET (4) matches beside 1, while beta.example.org does
        // not contain the text.
        QTest::newRow("host part") << "example.net"
                                   << "1 4";
        QTest::newRow("case folded") << "GAMMA"
                                     << "4";
        QTest::newRow("address ip") << "10.0"
                                    << "2";
        QTest::newRow("port") << "8443"
                              << "2";
        // Neither address nor port contains this word; it matches because the protocol name is
        // searched as well.
        QTest::newRow("protocol") << "MTProto"
                                  << "1 2 3 4";
        // The words may match in different fields: "example" fits 1, 3 and 4 by address, "443"
        // fits 1, 2 and 3 by port (8443 contains it), and only 1 and 3 have both.
        QTest::newRow("all words must match") << "example 443"
                                              << "1 3";
        // These digits read 8443, so the result is the same as in the port row.
        QTest::newRow("persian digits") << "۸۴۴۳"
                                        << "2";
        QTest::newRow("nothing") << "zzz"
                                 << "";
        QTest::newRow("blank is no filter") << "   "
                                            << "1 2 3 4";
    }
    void proxyFields() {
        QFETCH(QString, filter);
        QFETCH(QString, ids);
        ProxyListModel source(QStringLiteral("our"));
        source.assign(proxies());
        ListFilterModel shown(&source);
        // The model tester stays attached and checks the model's consistency as signals arrive, so
        // a badly announced row change fails the test even if the final rows are right.
        QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&shown, &QAbstractItemModel::modelReset);
        shown.setFilterText(filter);
        QCOMPARE(shownIds<ProxyListModel>(shown), ids);
        // Clearing the text must bring hidden rows back at their old places, not at the end.
        shown.setFilterText(QString());
        QCOMPARE(shownIds<ProxyListModel>(shown), QStringLiteral("1 2 3 4"));
        QCOMPARE(resets.count(), 0);
    }

    void v2rayFields_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("ids");
        QTest::newRow("host") << "nl.host"
                              << "11";
        QTest::newRow("name") << "frankfurt"
                              << "10";
        // Id 10 was given only the code DE and its link does not contain this word, so the match
        // rests on the country's name derived from the code.
        QTest::newRow("country english") << "germany"
                                         << "10";
        // The Persian name matches as well as the English one above, with no change of language in
        // between.
        QTest::newRow("country persian") << "هلند"
                                         << "11";
        QTest::newRow("port in persian digits") << "۸۴۴۳"
                                                << "12";
        QTest::newRow("protocol") << "trojan"
                                  << "11";
        QTest::newRow("protocol label") << "vless"
                                        << "10";
        QTest::newRow("transport") << "ws"
                                   << "10";
        QTest::newRow("hy2") << "hysteria2"
                             << "12";
        QTest::newRow("country and protocol") << "germany vless"
                                              << "10";
        // "germany" fits only 10 and "trojan" only 11, so no row has both words.
        QTest::newRow("mismatch") << "germany trojan"
                                  << "";
    }
    void v2rayFields() {
        QFETCH(QString, filter);
        QFETCH(QString, ids);
        V2rayListModel source;
        source.assign(configs());
        ListFilterModel shown(&source);
        QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&shown, &QAbstractItemModel::modelReset);
        shown.setFilterText(filter);
        QCOMPARE(shownIds<V2rayListModel>(shown), ids);
        QCOMPARE(resets.count(), 0);
    }

    // The source changing under a filter: rows keep the source's order, and a shown row that
    // is re-sorted arrives as a move, so its card keeps its state.
    void followsSourceByRows() {
        ProxyListModel source(QStringLiteral("our"));
        source.assign(proxies());
        ListFilterModel shown(&source);
        QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&shown, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&shown, &QAbstractItemModel::layoutChanged);
        QSignalSpy moves(&shown, &QAbstractItemModel::rowsMoved);
        shown.setFilterText(QStringLiteral("example"));
        QCOMPARE(shownIds<ProxyListModel>(shown), QStringLiteral("1 3 4"));
        // Row 2 is id 4 at this point; the persistent index must follow it to row 0 through the
        // re-sort.
        const QPersistentModelIndex four(shown.index(2));

        QList<Proxy> reversed = proxies();
        std::reverse(reversed.begin(), reversed.end());
        // The source order becomes 4 3 2 1. Id 2 stays hidden, which leaves 4 3 1.
        source.assign(reversed);
        QCOMPARE(shownIds<ProxyListModel>(shown), QStringLiteral("4 3 1"));
        QVERIFY(moves.count() > 0);
        QCOMPARE(four.row(), 0);

        // A new matching row at its place, a hidden one stays hidden, a removed one goes.
        QList<Proxy> next = reversed;
        // The list becomes 4 5 3 2 1, then 6 4 5 3 2 1, and without 3 it is 6 4 5 2 1. Ids 6 and 2
        // have numeric addresses that lack "example", so 4 5 1 is shown.
        next.insert(1, proxy(5, QStringLiteral("delta.example.com"), QStringLiteral("443")));
        next.insert(0, proxy(6, QStringLiteral("192.168.1.1"), QStringLiteral("443")));
        next.removeIf([](const Proxy &p) { return p.id == 3; });
        source.assign(next);
        QCOMPARE(shownIds<ProxyListModel>(shown), QStringLiteral("4 5 1"));
        // Hidden rows count here too: three are shown, five are in the source.
        QCOMPARE(shown.sourceCount(), 5);

        // A row whose host changes in place leaves or joins the filtered rows.
        next[0].address = QStringLiteral("eps.example.io");
        // next[0] is id 6 and next[1] is id 4. The first gains an address with "example" and
        // joins, the second loses its own and leaves, so 4 5 1 turns into 6 5 1.
        next[1].address = QStringLiteral("4.4.4.4");
        source.assign(next);
        QCOMPARE(shownIds<ProxyListModel>(shown), QStringLiteral("6 5 1"));
        QCOMPARE(resets.count(), 0);
        // layoutChanged would not say which rows moved, so the changes have to arrive as row
        // signals.
        QCOMPARE(layouts.count(), 0);
    }

    // Typed letter by letter, then erased, over many ports: every step shows exactly the
    // matching rows.
    void typingStepByStep() {
        QList<Proxy> list;
        // 7919 and 9000 share no factor, so the 60 ports are all different, between 35000 and
        // 43999.
        for (int i = 0; i < 60; ++i)
            list << proxy(i + 1, QStringLiteral("127.0.0.1"), QString::number(35000 + (i * 7919) % 9000));
        ProxyListModel source(QStringLiteral("my"));
        source.assign(list);
        ListFilterModel shown(&source);
        QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // For i = 17 the port is 35000 + 134623 % 9000 = 43623. The appended 9 makes six digits,
        // longer than any port here, so the last typed step matches nothing.
        const QString typed = list[17].port + QStringLiteral("9");
        QStringList steps;
        // The steps run from the empty text over 4, 43 and so on to 436239; the second loop goes
        // back from 43623 to the empty text.
        for (int n = 0; n <= typed.size(); ++n)
            steps << typed.left(n);
        for (int n = typed.size() - 1; n >= 0; --n)
            steps << typed.left(n);
        for (const QString &text : steps) {
            shown.setFilterText(text);
            // The expected rows are worked out apart from the filter, by a plain search in
            // address, port and protocol name. That suffices because the typed text is a single
            // run of digits, with no words to split and no case to fold.
            QStringList want;
            for (const Proxy &p : list)
                if ((p.address + u' ' + p.port + QStringLiteral(" mtproto")).contains(text))
                    want << QString::number(p.id);
            QCOMPARE(shownIds<ProxyListModel>(shown), want.join(u' '));
        }
    }

    // Narrowing and widening a large list stays a few row signals, in order, no reset.
    void thousandRows() {
        QList<Proxy> list;
        for (int i = 0; i < 1000; ++i)
            list << proxy(i + 1, QStringLiteral("host%1.example.net").arg(i), QString::number(1000 + i));
        ProxyListModel source(QStringLiteral("our"));
        source.assign(list);
        ListFilterModel shown(&source);
        QSignalSpy resets(&shown, &QAbstractItemModel::modelReset);
        // The matches are row 99 and rows 990 to 999, so the 989 hidden rows form just two runs, 0
        // to 98 and 100 to 989.
        QSignalSpy removed(&shown, &QAbstractItemModel::rowsRemoved);
        shown.setFilterText(QStringLiteral("host99"));
        // Ids are one higher than the number in the host: host99 is id 100, and host990 to host999
        // are ids 991 to 1000.
        QCOMPARE(shownIds<ProxyListModel>(shown),
                 QStringLiteral("100 991 992 993 994 995 996 997 998 999 1000"));
        shown.setFilterText(QString());
        QCOMPARE(shown.rowCount(), 1000);
        // A sample from the middle shows that the rows came back in source order.
        QCOMPARE(shown.data(shown.index(500), ProxyListModel::IdRole).toLongLong(), 501);
        QCOMPARE(resets.count(), 0);
        // Hidden rows leave in runs, not one signal per row.
        QVERIFY2(removed.count() < 20, qPrintable(QString::number(removed.count())));
    }
};

QTEST_GUILESS_MAIN(TestListFilter)
#include "tst_list_filter.moc"

/*
 * Encodes texts with QrMatrix and checks the symbol from the outside: its version and size, where
 * the finder patterns sit, that letter case reaches the modules, and what comes back when no
 * symbol can hold the text. The expected versions follow from the byte mode capacities of the QR
 * standard at its lowest correction level. A failed encoding is an empty matrix and not an
 * exception, so tests that index into a symbol depend on its size being right first.
 */
#include "services/qr_matrix.h"

#include <QtTest>

namespace {

// The 7×7 finder: a dark ring, a light ring, a dark 3×3 centre.
bool finderModule(int dx, int dy) {
    // The distance to the nearest edge numbers the rings: 0 is the dark outside, 1 the light ring,
    // 2 and 3 the centre. For (1,3) the minimum of 1, 3, 5 and 3 is 1, so it is light.
    const int ring = qMin(qMin(dx, dy), qMin(6 - dx, 6 - dy));
    return ring != 1;
}

} // namespace

class TestQrMatrix : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void smallestVersionThatFits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("version");

        QTest::newRow("short text") << "Ombrel" << 1;
        // This row and the next sit on either side of the limit of version 1, which is 17 bytes.
        QTest::newRow("17 bytes fill version 1") << QString(17, QLatin1Char('a')) << 1;
        QTest::newRow("18 bytes need version 2") << QString(18, QLatin1Char('a')) << 2;
        // The link has 80 bytes: version 4 holds 78 and version 5 holds 106.
        QTest::newRow("proxy link")
            << "tg://proxy?server=203.0.113.7&port=443&secret=ee0123456789abcdef0123456789abcdef" << 5;
        // Two bytes per character in UTF-8: 17 bytes no longer fit in version 1.
        QTest::newRow("non-Latin text") << QString::fromUtf8("سرور پروکسی") << 2;
        QTest::newRow("largest version") << QString(2953, QLatin1Char('x')) << 40;
    }
    void smallestVersionThatFits() {
        QFETCH(QString, text);
        QFETCH(int, version);
        const QrMatrix m = QrMatrix::encode(text);
        QCOMPARE(m.version(), version);
        // The side grows by four modules per version: 21 for version 1, 37 for version 5 and 177
        // for version 40.
        QCOMPARE(m.size(), 17 + 4 * version);
    }

    void findersSitInTheThreeCorners_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("version 1") << "Ombrel";
        QTest::newRow("long link")
            << "vless://0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0@cdn.example.org:443?security=tls"
               "&type=ws&path=%2Fws&host=cdn.example.org#Frankfurt";
    }
    void findersSitInTheThreeCorners() {
        QFETCH(QString, text);
        const QrMatrix m = QrMatrix::encode(text);
        const int n = m.size();
        // Stops here if encoding failed, since a size of 0 would put the origins below at negative
        // coordinates.
        QVERIFY(n >= 21);
        const QList<QPoint> origins{QPoint(0, 0), QPoint(n - 7, 0), QPoint(0, n - 7)};
        // The lists are compared in order: top left, top right, bottom left.
        QCOMPARE(m.finderOrigins(), origins);
        for (const QPoint &o : origins) {
            for (int dy = 0; dy < 7; ++dy) {
                for (int dx = 0; dx < 7; ++dx) {
                    QVERIFY2(m.isFinder(o.x() + dx, o.y() + dy),
                             qPrintable(QStringLiteral("%1,%2").arg(dx).arg(dy)));
                    QCOMPARE(m.module(o.x() + dx, o.y() + dy), finderModule(dx, dy));
                }
            }
        }
        // Next to the finders (separators, the bottom-right corner, the middle) nothing is a finder.
        for (const QPoint &p : {QPoint(7, 0), QPoint(0, 7), QPoint(n - 8, 0), QPoint(7, n - 1),
                                QPoint(n - 1, n - 1), QPoint(n - 7, n - 7), QPoint(n / 2, n / 2)})
            QVERIFY2(!m.isFinder(p.x(), p.y()), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // Outside the matrix nothing is dark.
        QVERIFY(!m.module(-1, 0) && !m.module(0, n) && !m.isFinder(n, 0));
    }

    void caseIsKept() {
        // Byte mode: a text that differs only in case gives a different code.
        const QrMatrix lower = QrMatrix::encode("tg://proxy?secret=abcdef");
        const QrMatrix upper = QrMatrix::encode("tg://proxy?secret=ABCDEF");
        // Equal sizes are needed before the modules can be compared one by one; the texts are
        // equally long, so the version is the same.
        QCOMPARE(lower.size(), upper.size());
        bool differs = false;
        for (int y = 0; y < lower.size() && !differs; ++y)
            for (int x = 0; x < lower.size() && !differs; ++x)
                differs = lower.module(x, y) != upper.module(x, y);
        QVERIFY(differs);
    }

    void textsNoVersionHoldsGiveNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        // 2953 bytes is the most that version 40 holds, so this is the first length to fail.
        QTest::newRow("one byte too many") << QString(2954, QLatin1Char('x'));
        QTest::newRow("far too long") << QString(100000, QLatin1Char('7'));
    }
    void textsNoVersionHoldsGiveNothing() {
        QFETCH(QString, text);
        const QrMatrix m = QrMatrix::encode(text);
        // An empty matrix still answers queries: it has no finder origins, and module() and
        // isFinder() return false.
        QVERIFY(m.isEmpty());
        QCOMPARE(m.size(), 0);
        QVERIFY(m.finderOrigins().isEmpty());
        QVERIFY(!m.module(0, 0) && !m.isFinder(0, 0));
    }
};

QTEST_GUILESS_MAIN(TestQrMatrix)
#include "tst_qr_matrix.moc"

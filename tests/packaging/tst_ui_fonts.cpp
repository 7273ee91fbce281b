// Which fonts the app draws with, run by CTest twice: OMBREL_FONT_DIR names the fetched
// fonts, or an empty folder (a packaged or offline build with Debian's fonts only).
#include "theme/ui_fonts.h"

#include <QFileInfo>
#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

namespace {

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtWarningMsg && qstrcmp(context.category, "ombrel.fonts") == 0)
        g_warnings << message;
    if (g_previous)
        g_previous(type, context, message);
}

// The glyphs `text` shapes to in `family` alone (no fallback font).
QList<QGlyphRun> shape(const QString &family, const QString &text) {
    QFont font(family);
    font.setPixelSize(24);
    font.setStyleStrategy(QFont::NoFontMerging);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

} // namespace

class TestUiFonts : public QObject {
    Q_OBJECT

    QString m_dir = qEnvironmentVariable("OMBREL_FONT_DIR");
    bool m_fetched = QFileInfo::exists(m_dir + QStringLiteral("/Vazirmatn-Regular.ttf")) &&
                     QFileInfo::exists(m_dir + QStringLiteral("/material-icons-outlined.woff2"));

private slots:
    void initTestCase() {
        QVERIFY2(!m_dir.isEmpty(), "run through CTest, which sets OMBREL_FONT_DIR");
        g_previous = qInstallMessageHandler(collect);
        UiFonts::load();
        UiFonts::load(); // a second call neither loads nor logs again
        qInstallMessageHandler(g_previous);
    }

    // Every icon button draws its icon, from npm's fonts or else from Debian's.
    void ligaturesDrawIcons_data() {
        QTest::addColumn<bool>("outlined");
        QTest::addColumn<QString>("name");
        for (const char *name : {"star", "favorite_border", "qr_code_2", "content_copy", "vpn_key", "dns"}) {
            QTest::addRow("filled %s", name) << false << QString::fromLatin1(name);
            QTest::addRow("outlined %s", name) << true << QString::fromLatin1(name);
        }
    }
    void ligaturesDrawIcons() {
        QFETCH(bool, outlined);
        QFETCH(QString, name);
        QVERIFY(UiFonts::iconFontsLoaded());
        const QString family = outlined ? UiFonts::materialIconsOutlined() : UiFonts::materialIcons();
        const QList<QGlyphRun> runs = shape(family, name);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().rawFont().familyName(), family);
        const QList<quint32> glyphs = runs.first().glyphIndexes();
        QCOMPARE(glyphs.size(), 1); // the ligature, not the letters of its name
        QVERIFY(glyphs.first() != 0);
    }

    void familiesFollowWhatWasFound() {
        QCOMPARE(UiFonts::textFamily(), m_fetched ? QStringLiteral("Vazirmatn") : QStringLiteral("Roboto"));
        QCOMPARE(UiFonts::materialIconsOutlined(),
                 m_fetched ? QStringLiteral("Material Icons Outlined") : QStringLiteral("Material Icons"));
        QVERIFY(QGuiApplication::font().families().contains(UiFonts::emojiFamily()));
    }

    // Each missing font is named once, with the folder it was looked for in; none is
    // reported when all were found.
    void missingFontsAreLoggedOnce() {
        if (m_fetched) {
            QCOMPARE(g_warnings, QStringList());
            return;
        }
        const QStringList missing{QStringLiteral("\"Vazirmatn\""), QStringLiteral("\"Font Awesome 6 Free\""),
                                  QStringLiteral("\"Material Icons Outlined\"")};
        QCOMPARE(g_warnings.size(), missing.size());
        for (const QString &family : missing) {
            const QStringList about = g_warnings.filter(family);
            QCOMPARE(about.size(), 1);
            QVERIFY2(about.first().contains(m_dir), qPrintable(about.first()));
        }
    }
};

QTEST_MAIN(TestUiFonts)
#include "tst_ui_fonts.moc"

// Contrast of what is read against what it is drawn on, in both themes: text and icons
// at least 4.5:1, large text and focus rings 3:1 (WCAG 2.1 relative luminance). Each pair
// is one the screens draw; brand colours that would fail as text (peach, red and lime on
// white, white on peach) are drawn only as decoration, and the pairs below use the ink
// the theme gives for text in their place.
#include "controllers/theme_palette.h"

#include <QColor>
#include <QTest>

#include "contrast.h"
#include <algorithm>

#include <cmath>

namespace {

using contrast_support::contrast;

// `fg` drawn at `alpha` over an opaque `bg`, as a tint or a faded text is seen.
QColor over(const QColor &fg, double alpha, const QColor &bg) {
    return OmbrelBrand::lerpColor(bg, QColor(fg.red(), fg.green(), fg.blue()), alpha);
}

constexpr double text = 4.5;
constexpr double nonText = 3.0; // large text, focus rings

} // namespace

class TestThemeContrast : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pairsRead_data() {
        QTest::addColumn<QColor>("fg");
        QTest::addColumn<QColor>("bg");
        QTest::addColumn<double>("minimum");
        for (const bool dark : {false, true}) {
            const OmbrelPalette p = dark ? OmbrelTheme::dark() : OmbrelTheme::light();
            const OmbrelColorScheme &s = p.scheme;
            const OmbrelInk &ink = p.ink;
            const auto row = [dark](const char *what) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(dark ? "dark" : "light", what)));
            };
            const QColor primaryTint = over(s.primary, 0.14, s.surface); // tonal buttons, best-server card
            row("text on card") << s.onSurface << s.surface << text;
            row("text on page") << s.onSurface << p.pageBackground << text;
            row("text on chip") << s.onSurface << p.raisedSurface << text;
            row("faded text (pinging) on card") << over(s.onSurface, 0.6, s.surface) << s.surface << text;
            row("secondary text on card") << p.secondaryText << s.surface << text;
            row("secondary text on page") << p.secondaryText << p.pageBackground << text;
            row("secondary text on chip") << p.secondaryText << p.raisedSurface << text;
            row("secondary text on best-server card") << p.secondaryText << primaryTint << text;
            row("brand text on card") << ink.primary << s.surface << text;
            row("brand text on page") << ink.primary << p.pageBackground << text;
            row("brand text on chip") << ink.primary << p.raisedSurface << text;
            row("brand text on tonal button") << ink.primary << primaryTint << text;
            row("label on filled button") << ink.onPrimary << s.primary << text;
            row("icon on selected segment") << s.onSecondary << s.secondary << text;
            row("error text on card") << ink.error << s.surface << text;
            row("error text on red chip") << ink.error << over(ink.error, 0.12, s.surface) << text;
            row("unread badge label") << ink.onError << s.error << text;
            row("good text on card") << ink.good << s.surface << text;
            row("good text on lime chip") << ink.good << over(ink.good, 0.12, s.surface) << text;
            // The resting add-favourite heart is a control: its outline is drawn in the
            // secondary ink, the scheme's pale outline colour only fills it as decoration.
            row("resting heart outline on card") << p.secondaryText << s.surface << nonText;
            row("resting heart outline on page") << p.secondaryText << p.pageBackground << nonText;
            row("favourite heart on card") << QColor(0xFF4D6D) << s.surface << nonText;
            // The submit form's link state: the text on the page, the icon in the field.
            row("valid link text on page") << ink.good << p.pageBackground << text;
            row("invalid link text on page") << ink.error << p.pageBackground << text;
            row("valid link icon in field") << ink.good << p.raisedSurface << text;
            row("invalid link icon in field") << ink.error << p.raisedSurface << text;
            row("focus ring on page") << ink.primary << p.pageBackground << nonText;
            row("focus ring on card") << ink.primary << s.surface << nonText;
        }
    }
    void pairsRead() {
        QFETCH(QColor, fg);
        QFETCH(QColor, bg);
        QFETCH(double, minimum);
        const double ratio = contrast(fg, bg);
        QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2: %3:1, %4:1 needed")
                                                  .arg(fg.name(), bg.name())
                                                  .arg(ratio, 0, 'f', 2)
                                                  .arg(minimum)));
    }

    // Where the scheme's colour already reads, the ink is that colour: the dark theme
    // looks exactly as designed.
    void darkInkIsTheScheme() {
        const OmbrelPalette p = OmbrelTheme::dark();
        QCOMPARE(p.ink.primary, p.scheme.primary);
        QCOMPARE(p.ink.onPrimary, p.scheme.onPrimary);
        QCOMPARE(p.ink.error, p.scheme.error);
        QCOMPARE(p.ink.onError, p.scheme.onError);
        QCOMPARE(p.ink.good, p.status.good);
    }
};

QTEST_GUILESS_MAIN(TestThemeContrast)
#include "tst_theme_contrast.moc"

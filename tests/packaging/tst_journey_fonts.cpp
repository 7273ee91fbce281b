// A build without the fetched fonts (a package built offline, or the fonts deleted) still
// draws every Material icon: from Debian's font, the outlined ones with its filled glyphs.
// OMBREL_FONT_DIR names an empty folder, so only Debian's fonts are there to be found.
#include "journey.h"
#include "ui_setup.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

namespace {

QQuickItem *materialIconIn(QQuickItem *root) {
    for (QQuickItem *child : root->childItems()) {
        if (QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("MaterialIcon")) &&
            child->isVisible())
            return child;
        if (QQuickItem *found = materialIconIn(child))
            return found;
    }
    return nullptr;
}

// Pixels of the icon's own colour inside its box: a glyph covers a good part of it, an empty
// text none.
double inkShare(const QImage &frame, const QQuickItem *icon) {
    const QColor colour = icon->property("color").value<QColor>();
    const QRect box = JourneyApp::sceneRect(icon).toAlignedRect().intersected(frame.rect());
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (sameColour(frame.pixelColor(x, y), colour, 40))
                ++ink;
    return box.isEmpty() ? 0 : double(ink) / (box.width() * box.height());
}

} // namespace

class TestJourneyFonts : public QObject {
    Q_OBJECT

    QTemporaryDir m_noFonts;
    std::unique_ptr<JourneyHome> m_home;

    // The Material icons of the favourites, messages and settings tabs: each one glyph, as
    // wide as an icon (the ligature's letters would be far wider), inking part of its box in
    // its colour (an empty text inks none; a box the colour of the icon, all). Empty when so.
    static QString tabIconProblem(const JourneyApp &app) {
        const QImage frame = app.grab();
        for (int tab : {2, 3, 4}) {
            const QString name = QStringLiteral("tab%1").arg(tab);
            QQuickItem *item = app.visibleNamed(name);
            QQuickItem *icon = item ? materialIconIn(item) : nullptr;
            if (!icon)
                return name + QStringLiteral(" has no icon");
            const QString shown = JourneyApp::shownText(icon);
            if (shown.isEmpty())
                return name + QStringLiteral(" shows no icon");
            const qreal width = icon->property("contentWidth").toReal();
            if (width < 0.6 * icon->width() || width > 1.3 * icon->width())
                return QStringLiteral("%1: %2 drawn %3 wide").arg(name, shown).arg(width);
            if (!JourneyApp::inside(icon, item, 1))
                return name + QStringLiteral(": the icon is outside its tab");
            const double share = inkShare(frame, icon);
            if (share < 0.06 || share > 0.8)
                return QStringLiteral("%1: %2 inks %3 of its box").arg(name, shown).arg(share);
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_noFonts.isValid());
        qputenv("OMBREL_FONT_DIR", m_noFonts.path().toLocal8Bit());
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    void iconsDrawnFromDebiansFont_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::dark(), JourneyState::persian(),
                      JourneyState::wide()});
    }
    void iconsDrawnFromDebiansFont() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.loaded());
        QVERIFY(app.waitForShell());
        QString problem;
        QTRY_VERIFY2_WITH_TIMEOUT((problem = tabIconProblem(app)).isEmpty(), qPrintable(problem), 15000);
        // Selecting a tab swaps its outlined icon for the filled one; twice, and back.
        for (int tab : {2, 4, 0}) {
            QQuickItem *item = app.visibleNamed(QStringLiteral("tab%1").arg(tab));
            QVERIFY(item);
            app.click(item);
            QTRY_VERIFY_WITH_TIMEOUT(item->property("selected").toBool(), 5000);
            // The tab's pill fades to its new colour meanwhile.
            QTRY_VERIFY2_WITH_TIMEOUT((problem = tabIconProblem(app)).isEmpty(), qPrintable(problem), 15000);
        }
    }
};

QTEST_MAIN(TestJourneyFonts)
#include "tst_journey_fonts.moc"

// The add-favourite heart on a proxy card, as drawn: at rest its outline stands out from the
// card at least 3:1 (a control's mark), in the light and the dark theme; a click fills it in
// the favourite red and a second click brings the readable outline back, twice per start.
#include "journey.h"
#include "ui_setup.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "contrast.h"
#include <algorithm>

#include <cmath>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

namespace {

using contrast_support::contrast;

struct HeartLook {
    double outlineContrast = 0; // the drawn pixel that stands out most from the card
    bool red = false;           // some pixel in the favourite red
};

// What the heart draws over the card: every pixel of its square against the card's colour,
// taken at the square's corner (outside the round button).
HeartLook lookOf(const JourneyApp &app, QQuickItem *heart) {
    const QImage frame = app.grab();
    const qreal dpr = app.window()->effectiveDevicePixelRatio();
    const QRectF r = JourneyApp::sceneRect(heart);
    const QColor card = frame.pixelColor(QPoint(int(r.left() * dpr) + 1, int(r.top() * dpr) + 1));
    HeartLook look;
    for (int y = int(r.top() * dpr); y < int(r.bottom() * dpr); ++y)
        for (int x = int(r.left() * dpr); x < int(r.right() * dpr); ++x) {
            const QColor c = frame.pixelColor(x, y);
            look.outlineContrast = std::max(look.outlineContrast, contrast(c, card));
            look.red = look.red || sameColour(c, QColor(0xFF4D6D), 24);
        }
    return look;
}

} // namespace

class TestJourneyHeartContrast : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    void restingHeartReads_data() {
        QTest::addColumn<JourneyState>("state");
        for (const JourneyState &s : {JourneyState::installedLight(), JourneyState::dark()})
            QTest::newRow(qPrintable(s.name)) << s;
    }
    void restingHeartReads() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 15000));
        QQuickItem *list = app.waitFor(QStringLiteral("proxyList"), 15000);
        QVERIFY(list);

        // A card's heart wholly drawn, on a card the probes no longer move.
        QQuickItem *heart = nullptr;
        const auto drawnHeart = [&]() -> QQuickItem * {
            for (QQuickItem *h : app.findAll(QStringLiteral("favoriteHeart")))
                if (h->isVisible() && app.drawnWhole(h))
                    return h;
            return nullptr;
        };
        for (int step = 0; step < 20 && !heart; ++step) {
            heart = drawnHeart();
            if (!heart)
                app.wheel(list, 1);
        }
        QVERIFY2(heart, "no heart drawn");
        QTRY_VERIFY_WITH_TIMEOUT((heart = drawnHeart()) && JourneyApp::staysPut(heart, drawnHeart, 500),
                                 15000);

        for (int round = 0; round < 2; ++round) {
            QVERIFY(!heart->property("favorite").toBool());
            const HeartLook resting = lookOf(app, heart);
            QVERIFY2(resting.outlineContrast >= 3.0,
                     qPrintable(QStringLiteral("resting heart %1:1 on the card, 3:1 needed (round %2)")
                                    .arg(resting.outlineContrast, 0, 'f', 2)
                                    .arg(round)));
            QVERIFY(!resting.red);

            app.click(heart);
            QTRY_VERIFY_WITH_TIMEOUT(heart->property("favorite").toBool(), 5000);
            QTRY_VERIFY(lookOf(app, heart).red);
            app.click(heart);
            QTRY_VERIFY_WITH_TIMEOUT(!heart->property("favorite").toBool(), 5000);
            QTRY_VERIFY(!lookOf(app, heart).red);
        }
    }
};

QTEST_MAIN(TestJourneyHeartContrast)
#include "tst_journey_heart_contrast.moc"

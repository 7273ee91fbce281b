// A window the user has put away costs nothing: the rating faces' slow pulse, the one
// thing that moves on an idle list, stops drawing while the window is minimised or hidden
// and comes back when it is shown again.
#include "journey.h"
#include "ui_setup.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

namespace {

// The pulse's drawn state: the scale of every face inside the window.
using Scales = QHash<QQuickItem *, qreal>;
Scales faceScales(const JourneyApp &app) {
    Scales scales;
    for (QQuickItem *face : app.findAll(QStringLiteral("facePainter")))
        if (app.drawn(face))
            scales.insert(face, face->scale());
    return scales;
}

// Whether a face seen both times has a different scale (a re-sorting list may move faces
// in and out of view meanwhile; those say nothing about the pulse).
bool pulsed(const Scales &before, const Scales &after) {
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.contains(it.key()) && after.value(it.key()) != it.value())
            return true;
    return false;
}

} // namespace

class TestJourneyIdle : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    void pulseStopsWhileTheWindowIsAway_data() {
        QTest::addColumn<JourneyState>("state");
        QTest::addColumn<bool>("minimise"); // else hide
        QTest::newRow("installed, minimised") << JourneyState::installedLight() << true;
        QTest::newRow("dark, hidden") << JourneyState::dark() << false;
        QTest::newRow("persian, minimised") << JourneyState::persian() << true;
    }
    void pulseStopsWhileTheWindowIsAway() {
        QFETCH(JourneyState, state);
        QFETCH(bool, minimise);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        // Cards are below the best-server card and the promotions: wheel one into view.
        QQuickItem *list = app.waitFor(QStringLiteral("proxyList"), 20000);
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(!app.findAll(QStringLiteral("facePainter")).isEmpty(), 20000);
        for (int i = 0; i < 20 && faceScales(app).isEmpty(); ++i) {
            app.wheel(list, 1);
            QTest::qWait(300);
        }
        QVERIFY2(!faceScales(app).isEmpty(), "no face came into view");
        QQuickWindow *window = app.window();
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);

        // Shown, the faces pulse and frames are drawn for it.
        Scales shown = faceScales(app);
        QTRY_VERIFY_WITH_TIMEOUT(pulsed(shown, faceScales(app)) && frames.count() > 0, 15000);

        for (int round = 1; round <= 2; ++round) {
            const QString when = QStringLiteral("round %1: ").arg(round);
            if (minimise)
                window->showMinimized();
            else
                window->hide();
            QTRY_COMPARE_WITH_TIMEOUT(window->visibility(), minimise ? QWindow::Minimized : QWindow::Hidden,
                                      5000);
            // Work under way when the window went (a probe's result, a re-sort, a step of the
            // pulse already queued on a slow machine) ends on its own; a running pulse never
            // would. A quiet span is several steps of its clock.
            QTest::qWait(500);
            bool quiet = false;
            for (int span = 0; span < 12 && !quiet; ++span) {
                const Scales away = faceScales(app);
                frames.clear();
                QTest::qWait(1500);
                QVERIFY2(!pulsed(away, faceScales(app)),
                         qPrintable(when + QStringLiteral("the faces pulsed while away")));
                quiet = frames.count() == 0;
            }
            QVERIFY2(quiet, qPrintable(when + QStringLiteral("frames kept being drawn while away")));

            window->showNormal();
            QTRY_VERIFY_WITH_TIMEOUT(window->isExposed(), 5000);
            shown = faceScales(app);
            QTRY_VERIFY2_WITH_TIMEOUT(pulsed(shown, faceScales(app)) && frames.count() > 0,
                                      qPrintable(when + QStringLiteral("the pulse did not come back")),
                                      15000);
        }
    }
};

QTEST_MAIN(TestJourneyIdle)
#include "tst_journey_idle.moc"

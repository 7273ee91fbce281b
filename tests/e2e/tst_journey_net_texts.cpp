// A catalogue service sending a megabyte of update text: the window stays responsive, the
// banner shows a few lines ending in an ellipsis inside the window, and Close works.
#include "catalogue_server.h"
#include "journey.h"
#include "ui_setup.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

using catalogue_service::CatalogueServer;

namespace {

QQuickItem *findUnder(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *hit = findUnder(child, name))
            return hit;
    return nullptr;
}

} // namespace

class TestJourneyNetTexts : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }
    void cleanup() {
        m_home->service().setUpdateState(CatalogueServer::UpdateState::none);
        m_home->service().setUpdateNotice({});
    }

    void hugeUpdateTextStaysAFewLines_data() {
        QTest::addColumn<JourneyState>("state");
        for (const JourneyState &s :
             {JourneyState::installedLight(), JourneyState::persian(), JourneyState::narrow()})
            QTest::newRow(qPrintable(s.name)) << s;
    }
    void hugeUpdateTextStaysAFewLines() {
        QFETCH(JourneyState, state);
        const QString words = QStringLiteral("update words ").repeated(80 * 1024); // ~1 MB
        m_home->service().setUpdateNotice({words, words});
        m_home->service().setUpdateState(CatalogueServer::UpdateState::optional);
        m_home->prepare(state);

        // Two starts: each reads the huge text again.
        for (int round = 0; round < 2; ++round) {
            JourneyApp app(*m_home, state);
            // A timer that keeps firing shows the event loop is not held by text layout.
            QElapsedTimer clock;
            qint64 longestGap = 0, last = 0;
            QTimer beat;
            QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
                const qint64 now = clock.elapsed();
                longestGap = qMax(longestGap, now - last);
                last = now;
            });
            QVERIFY(app.waitForShell());
            // From here the update text arrives and is laid out; a frozen loop shows as a
            // gap of seconds (minutes before the texts were bounded).
            clock.start();
            beat.start(20);
            QQuickItem *banner = app.waitFor(QStringLiteral("updateBanner"), 20000);
            QVERIFY(banner);
            QQuickItem *text = findUnder(banner, QStringLiteral("updateText"));
            QVERIFY(text);
            app.waitFrame();
            QTest::qWait(300);
            QVERIFY2(longestGap < 5000, qPrintable(QString::number(longestGap)));

            QVERIFY(app.insideWindow(banner));
            QVERIFY2(banner->height() < app.window()->height() / 4,
                     qPrintable(QString::number(banner->height())));
            QVERIFY(JourneyApp::inside(text, banner));
            QVERIFY(text->property("truncated").toBool());
            QVERIFY(text->property("lineCount").toInt() <= 3);
            QVERIFY(JourneyApp::shownText(text).size() <= 1000);

            app.click(findUnder(banner, QStringLiteral("closeBanner")));
            QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 5000);
        }
    }
};

QTEST_MAIN(TestJourneyNetTexts)
#include "tst_journey_net_texts.moc"

// Journeys on wide windows: a rail on the leading edge replaces the bottom bar and keeps
// the selected tab across resizes, the lists keep a readable centred column with the
// header on one line, and the window's place and size come back at the next start.
#include "journey.h"
#include "platform/pref_store.h"
#include "platform/window_geometry.h"
#include "task_runner.h"
#include "ui_setup.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Each test starts whole program instances on one shared home folder, then drives them as a user
// would, by clicking tabs and resizing or moving the window. A row's state is prepared in the home
// first, the instance is built on it, and nothing is checked until the shell is up. Verdicts come
// from item rectangles in scene coordinates and from sampled pixels. Restarts are played by ending
// one instance's scope and building another on the same home without preparing it again, so what
// the first one stored reaches the second.
Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

using namespace Qt::StringLiterals;

namespace {

// What each tab shows: an item only its page holds.
const QStringList pageMarks = {u"serversScreen"_s, u"v2rayScreen"_s, u"favoritesBar"_s, u"messageList"_s,
                               u"moreFlickable"_s};

// Persian is the one locale treated as right to left; a state in another such language has to be
// added here, or the rail is looked for on the wrong edge.
bool isRtl(const JourneyState &state) {
    return state.locale == u"fa"_s;
}

// The state is taken by value, so the caller's copy keeps its own width.
JourneyState at(JourneyState state, int width) {
    state.width = width;
    return state;
}

// Vertical centres inside each other's band: drawn on one line.
bool oneLine(const QList<QQuickItem *> &items) {
    // Every pair is tried in both orders, because one direction is not enough: with a at 0 to 40
    // and b at 30 to 50, b's centre 40 still lies in a's band, but a's centre 20 is above b, so
    // the answer is false. An empty list gives true, so callers check the count first.
    for (QQuickItem *a : items)
        for (QQuickItem *b : items) {
            const QRectF ra = JourneyApp::sceneRect(a), rb = JourneyApp::sceneRect(b);
            if (ra.center().y() < rb.top() || ra.center().y() > rb.bottom())
                return false;
        }
    return true;
}

} // namespace

class TestJourneyWide : public QObject {
    Q_OBJECT
    std::unique_ptr<JourneyHome> m_home;

    // The rail is drawn on the leading edge, the bar nowhere, and each rail item shows its page.
    void checkRail(const JourneyApp &app, bool rtl) {
        // A failed check in this helper returns from the helper alone; the calling test has to ask
        // whether it failed before going on.
        QQuickItem *rail = app.waitFor(u"navRail"_s);
        QVERIFY(rail);
        QVERIFY(app.insideWindow(rail));
        const QRectF railRect = JourneyApp::sceneRect(rail);
        const qreal windowWidth = app.window()->width();
        QVERIFY2(rtl ? railRect.right() >= windowWidth - 1 : railRect.left() <= 1,
                 "rail not on the leading edge");
        QVERIFY(railRect.height() >= app.window()->height() - 1);
        // Looked up without waiting, since a bar that does not exist is as good as a hidden one.
        QQuickItem *bar = app.find(u"navBar"_s);
        QVERIFY2(!bar || !bar->isVisible(), "bottom bar drawn beside the rail");

        for (int i = 0; i < pageMarks.size(); ++i) {
            QQuickItem *tab = app.waitFor(u"tab"_s + QString::number(i));
            QVERIFY(tab);
            QVERIFY(JourneyApp::inside(tab, rail));
            app.click(tab);
            QTest::qWait(300); // the pills' colour change
            QQuickItem *page = app.waitFor(pageMarks[i]);
            QVERIFY2(page, qPrintable(pageMarks[i]));
            QTRY_VERIFY(page->isVisible());
            QVERIFY(app.insideWindow(page));
            // Beside the rail, never under it.
            const QRectF pageRect = JourneyApp::sceneRect(page);
            // Half a pixel of overlap is allowed for fractional layout: a rail ending at 80.4 and
            // a page starting at 80 still pass.
            QVERIFY2(rtl ? pageRect.right() <= railRect.left() + 0.5
                         : pageRect.left() >= railRect.right() - 0.5,
                     qPrintable(pageMarks[i]));
            // The selected item's pill is drawn, the others' are not.
            const QColor railColour = app.colourAt(rail, QPointF(railRect.width() / 2, 4));
            for (int j = 0; j < pageMarks.size(); ++j) {
                QQuickItem *other = app.find(u"tab"_s + QString::number(j));
                const QColor pill = app.colourAt(other, QPointF(other->width() / 2, 14));
                // Passes when exactly one side holds: the clicked tab must differ from the rail's
                // colour and the others must match it within 4. With i = 2, tab 2 has to stand out
                // and tabs 0, 1, 3 and 4 have to blend in.
                QVERIFY2((i == j) != sameColour(pill, railColour, 4),
                         qPrintable(u"tab %1 after clicking %2"_s.arg(j).arg(i)));
            }
        }
    }

private slots:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    void railReplacesBarOnWideWindows_data() {
        addStateRows({at(JourneyState::installedLight(), 1000), at(JourneyState::persian(), 1000),
                      at(JourneyState::dark(), 1000)});
    }
    void railReplacesBarOnWideWindows() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        const bool rtl = isRtl(state);

        for (int round = 0; round < 2; ++round) {
            app.resize(1000, 800);
            checkRail(app, rtl);
            // Without this the round would carry on after a failure inside the helper.
            if (QTest::currentTestFailed())
                return;

            // Narrow again: the bar at the bottom, the same tab still selected and shown.
            const int chosen = round == 0 ? 2 : 3;
            app.click(app.waitFor(u"tab"_s + QString::number(chosen)));
            app.resize(420, 800);
            QQuickItem *bar = app.waitFor(u"navBar"_s);
            QVERIFY(bar);
            QVERIFY(app.insideWindow(bar));
            QVERIFY(qAbs(JourneyApp::sceneRect(bar).bottom() - app.window()->height()) <= 1);
            QQuickItem *rail = app.find(u"navRail"_s);
            QVERIFY2(!rail || !rail->isVisible(), "rail drawn on a narrow window");
            // Rail and bar use the same tab names, so the tab is looked up again after each resize
            // and its container is checked.
            QQuickItem *tab = app.waitFor(u"tab"_s + QString::number(chosen));
            QVERIFY(JourneyApp::inside(tab, bar));
            QTest::qWait(300);
            const QColor barColour = app.colourAt(bar, QPointF(2, bar->height() / 2));
            QVERIFY(!sameColour(app.colourAt(tab, QPointF(tab->width() / 2, 14)), barColour, 4));
            QVERIFY(app.waitFor(pageMarks[chosen])->isVisible());
            app.resize(1000, 800);
            QVERIFY(app.waitFor(pageMarks[chosen])->isVisible());
            QQuickItem *railTab = app.waitFor(u"tab"_s + QString::number(chosen));
            QVERIFY(JourneyApp::inside(railTab, app.waitFor(u"navRail"_s)));
            QVERIFY(railTab->property("selected").toBool());
        }
    }

    void listsKeepAReadableColumn_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::persian(), JourneyState::dark()});
    }
    void listsKeepAReadableColumn() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        const QStringList cards = {u"proxyCard"_s, u"v2rayCard"_s};
        const QStringList headers = {u"serversScreen"_s, u"v2rayScreen"_s};
        for (int round = 0; round < 2; ++round) {
            app.resize(1280, 800);
            for (int tabIndex = 0; tabIndex < 2; ++tabIndex) {
                app.click(app.waitFor(u"tab"_s + QString::number(tabIndex)));
                QVERIFY(app.waitFor(cards[tabIndex], 20000));
                app.waitFrame();
                QQuickItem *stack = app.waitFor(u"pageStack"_s);
                // The column is centred in the page area, not the window: with a rail 80 wide in a
                // 1280 window the middle is 680, not 640.
                const qreal middle = JourneyApp::sceneRect(stack).center().x();
                int seen = 0;
                QList<QQuickItem *> shown = app.findAll(cards[tabIndex]);
                if (tabIndex == 0)
                    shown << app.waitFor(u"bestServerCard"_s);
                const QRectF window(QPointF(0, 0), QSizeF(app.window()->size()));
                for (QQuickItem *card : shown) {
                    // Cards hidden or scrolled out of the window are skipped; the count below
                    // keeps the test from passing when all were.
                    if (!card->isVisible() || !window.intersects(JourneyApp::sceneRect(card)))
                        continue;
                    ++seen;
                    const QRectF rect = JourneyApp::sceneRect(card);
                    QVERIFY2(rect.width() <= 720 && rect.width() >= 400,
                             qPrintable(QString::number(rect.width())));
                    QVERIFY(qAbs(rect.center().x() - middle) <= 1);
                }
                QVERIFY(seen > 0);
                // The header's logo, title and buttons on one line, over the column.
                QQuickItem *screen = app.waitFor(headers[tabIndex]);
                QList<QQuickItem *> line;
                for (const QString &name : {u"headerLogo"_s, u"headerTitle"_s, u"refreshButton"_s}) {
                    // Other pages may hold items of the same name, so only visible ones inside
                    // this tab's screen count.
                    for (QQuickItem *item : app.findAll(name))
                        if (item->isVisible() && JourneyApp::inside(item, screen))
                            line << item;
                }
                // Exactly one of each; this also makes the indexes below valid, with the logo at 0
                // and the refresh button at 2.
                QCOMPARE(line.size(), 3);
                QVERIFY(oneLine(line));
                // The union spans from logo to button whichever comes first, so it serves both
                // reading directions.
                const QRectF header = JourneyApp::sceneRect(line[0]).united(JourneyApp::sceneRect(line[2]));
                QVERIFY2(header.width() <= 760, qPrintable(QString::number(header.width())));
            }
        }
    }

    // Size, place and the maximised state come back at the next start, as the program's
    // start tracks its window.
    void windowPlaceIsRestored_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::persian()});
    }
    void windowPlaceIsRestored() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        for (int round = 0; round < 2; ++round) {
            // Size and place differ between rounds, so the second cannot pass on values left by
            // the first.
            const QSize size = round == 0 ? QSize(1000, 700) : QSize(900, 640);
            const QPoint place(40 + 20 * round, 30);
            const bool maximise = round == 1;
            {
                JourneyApp app(*m_home, state);
                QVERIFY(app.waitForShell());
                // Declared after the app, so it is destroyed first, while the window still exists.
                WindowGeometry tracker(app.window());
                app.resize(size.width(), size.height());
                // The move as the window system reports it, before anything else happens.
                QSignalSpy moved(app.window(), &QWindow::xChanged);
                app.window()->setPosition(place);
                QVERIFY(moved.wait(2000));
                if (maximise) {
                    // Maximised only after the move has arrived, so the normal size and place are
                    // already set underneath.
                    app.window()->showMaximized();
                    QTRY_VERIFY(app.window()->windowStates() & Qt::WindowMaximized);
                }
                app.waitFrame();
                app.window()->close();
            }
            JourneyApp app(*m_home, state);
            QVERIFY(app.waitForShell());
            WindowGeometry tracker(app.window());
            app.waitFrame();
            if (maximise) {
                QTRY_VERIFY(app.window()->windowStates() & Qt::WindowMaximized);
                // Leaving the maximised state uncovers the normal geometry, which must still be
                // 900 by 640 at (60, 30).
                app.window()->showNormal();
            }
            QTRY_COMPARE(app.window()->size(), size);
            QTRY_COMPARE(app.window()->position(), place);
            // Drawn at that size: the rail of a wide window.
            app.waitFrame();
            QVERIFY(app.insideWindow(app.waitFor(u"navRail"_s)));
        }
    }

    // A place on no screen (a monitor since unplugged) is not restored; the size is.
    void placeOffEveryScreenIsDropped() {
        m_home->prepare(JourneyState::installedLight());
        // Written after the home is prepared and before the first start, in the order x, y, width,
        // height.
        runTask(StorageManager::prefs->setString(QString::fromLatin1(WindowGeometry::geometryKey),
                                                 u"5000,4000,900,640"_s));
        // The second start runs on whatever the first one left stored, and must also end up on a
        // screen.
        for (int round = 0; round < 2; ++round) {
            JourneyApp app(*m_home, JourneyState::installedLight());
            QVERIFY(app.waitForShell());
            WindowGeometry tracker(app.window());
            QTRY_COMPARE(app.window()->size(), QSize(900, 640));
            const QRect screen = app.window()->screen()->availableGeometry();
            QVERIFY2(screen.intersects(app.window()->geometry()), "window placed off every screen");
            // Stricter than the overlap above: the top left corner itself has to lie in the
            // screen's available area.
            QVERIFY(screen.contains(app.window()->geometry().topLeft()));
        }
    }
};

QTEST_MAIN(TestJourneyWide)
#include "tst_journey_wide.moc"

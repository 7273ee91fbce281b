// Tab alone, stop by stop, through the Servers tab and Settings: every stop shows a focus
// ring that is drawn inside the window in the theme's colour, with the page colour just
// inside it so the ring stands out around controls filled with that same colour (the
// segment, "Test all servers", "Open in Telegram"). Hearts, votes and the re-test chip are
// stops too. Twice per start, in light, dark and Persian.
#include "catalogue_server.h"
#include "journey.h"
#include "ui_setup.h"

#include <QElapsedTimer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

namespace {

QString describe(const QQuickItem *item) {
    if (!item)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(item->metaObject()->className()), item->objectName());
}

// Why the focused control's ring is not seen, or an empty string when it is.
QString ringFault(const JourneyApp &app) {
    QQuickItem *control = app.window()->activeFocusItem();
    // Text fields show focus with their own caret and border.
    if (control && control->inherits("QQuickTextInput"))
        return {};
    QQuickItem *ring = control ? focusRingOf(control) : nullptr;
    if (!ring)
        return QStringLiteral("no focus ring on %1").arg(describe(control));
    if (!app.insideWindow(ring))
        return QStringLiteral("the ring of %1 lies outside the window").arg(describe(control));
    const QColor want = QQmlProperty::read(ring, QStringLiteral("border.color")).value<QColor>();
    // Rings may sit at fractional positions in a list: the best of three pixel rows counts.
    QColor edge;
    QColor halo;
    for (qreal y : {0.5, 1.0, 1.5}) {
        edge = app.colourAt(ring, QPointF(ring->width() / 2, y));
        halo = app.colourAt(ring, QPointF(ring->width() / 2, y + 2.5));
        if (sameColour(edge, want, 16) && !sameColour(halo, want, 60))
            return {};
    }
    return QStringLiteral("ring of %1: edge %2, inside it %3, ring colour %4")
        .arg(describe(control), edge.name(), halo.name(), want.name());
}

} // namespace

class TestJourneyFocus : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

    // Presses Tab (or Shift+Tab) `stops` times; at each stop the ring is seen (given time
    // for the list to scroll the stop into view). Returns the names of the stops passed.
    static QStringList walk(const JourneyApp &app, int stops, bool backwards = false) {
        QStringList names;
        for (int stop = 0; stop < stops; ++stop) {
            app.key(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            QString fault;
            QElapsedTimer waited;
            waited.start();
            do {
                app.waitFrame();
                fault = ringFault(app);
            } while (!fault.isEmpty() && waited.elapsed() < 8000);
            if (!fault.isEmpty()) {
                QTest::qFail(qPrintable(QStringLiteral("stop %1 (after %2): %3")
                                            .arg(stop + 1)
                                            .arg(names.join(QLatin1Char(' ')), fault)),
                             __FILE__, __LINE__);
                return names;
            }
            names << app.window()->activeFocusItem()->objectName();
        }
        return names;
    }

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    void everyStopShowsItsRing_data() {
        QTest::addColumn<JourneyState>("state");
        for (const JourneyState &s :
             {JourneyState::installedLight(), JourneyState::dark(), JourneyState::persian()})
            QTest::newRow(qPrintable(s.name)) << s;
    }
    void everyStopShowsItsRing() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 15000));
        // Forward, then back the same way.
        for (const bool backwards : {false, true}) {
            app.key(Qt::Key_1, Qt::ControlModifier);
            QVERIFY(app.waitFor(QStringLiteral("proxyList"), 5000));
            const QStringList servers = walk(app, 16, backwards);
            if (QTest::currentTestFailed())
                return;
            // The stops users found without a ring: a segment, the card's own controls.
            for (const char *name : {"favoriteHeart", "vote_plus", "vote_minus", "pingChip"})
                QVERIFY2(servers.contains(QLatin1String(name)), qPrintable(servers.join(QLatin1Char(' '))));
            if (!backwards)
                QVERIFY2(servers.contains(QStringLiteral("segment_my")),
                         qPrintable(servers.join(QLatin1Char(' '))));

            app.key(Qt::Key_5, Qt::ControlModifier);
            QVERIFY(app.waitFor(QStringLiteral("moreFlickable"), 5000));
            walk(app, 10, backwards);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The language sheet by keys alone: its rows are stops with a ring, the arrows move
    // between them and Return switches the interface. There and back, so twice.
    void languageByKeyboard() {
        const JourneyState state = JourneyState::installedLight();
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        app.key(Qt::Key_5, Qt::ControlModifier);
        QVERIFY(app.waitFor(QStringLiteral("moreFlickable"), 5000));
        const QString persian = QString::fromUtf8("\xd9\x81\xd8\xa7\xd8\xb1\xd8\xb3\xdb\x8c");
        for (const auto &[steps, arrow, code, shown] :
             {std::tuple{2, Qt::Key_Down, "fa", persian},
              std::tuple{2, Qt::Key_Up, "en", QStringLiteral("English")}}) {
            QQuickItem *row = nullptr;
            for (int press = 0; press < 40 && !row; ++press) {
                app.key(Qt::Key_Tab);
                QQuickItem *item = app.window()->activeFocusItem();
                if (item && item->objectName() == QLatin1String("rowLanguage"))
                    row = item;
            }
            QVERIFY(row);
            app.key(Qt::Key_Return);
            QTRY_VERIFY(app.popupShown(QStringLiteral("languageSheet")));
            for (int step = 0; step < steps; ++step)
                app.key(arrow);
            QTRY_COMPARE(app.window()->activeFocusItem()->objectName(), QStringLiteral("language_") + code);
            const QString fault = ringFault(app);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            app.key(Qt::Key_Return);
            QTRY_VERIFY(app.popupGone(QStringLiteral("languageSheet")));
            QQuickItem *value = nullptr;
            for (QQuickItem *candidate : app.findAll(QStringLiteral("trailingText")))
                if (JourneyApp::inside(candidate, row, 1))
                    value = candidate;
            QVERIFY(value);
            QTRY_COMPARE(JourneyApp::shownText(value), shown);
        }
    }

    // Return works the card's small controls as Space does: the heart adds and removes the
    // favourite (its drawn glyph follows), a thumb sends a vote.
    void returnPressesCardControls() {
        const JourneyState state = JourneyState::installedLight();
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 15000));
        QSignalSpy requests(&m_home->service(), &catalogue_service::CatalogueServer::requestLogged);
        const auto tabTo = [&](const QString &name) -> QQuickItem * {
            for (int press = 0; press < 40; ++press) {
                app.key(Qt::Key_Tab);
                QQuickItem *item = app.window()->activeFocusItem();
                if (item && item->objectName() == name)
                    return item;
            }
            return nullptr;
        };
        QQuickItem *heart = tabTo(QStringLiteral("favoriteHeart"));
        QVERIFY(heart);
        auto *glyph = heart->property("contentItem").value<QQuickItem *>();
        QVERIFY(glyph);
        for (const QString &want : {QStringLiteral("favorite"), QStringLiteral("favorite_border")}) {
            app.key(Qt::Key_Return);
            QTRY_COMPARE(glyph->property("name").toString(), want);
        }
        QVERIFY(tabTo(QStringLiteral("vote_plus")));
        for (int round = 0; round < 2; ++round) {
            const qsizetype before = requests.count();
            app.key(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(requests.count() > before, 5000);
        }
    }
};

QTEST_MAIN(TestJourneyFocus)
#include "tst_journey_focus.moc"

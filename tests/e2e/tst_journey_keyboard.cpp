// The desktop keyboard, with no mouse at all: Tab reaches the controls of the Servers tab
// and of Settings with a visible focus ring, Space/Return/arrows work them, the lists page
// with Page Down, and the window's shortcuts switch tabs, refresh, copy and show the
// shortcuts sheet. Every step runs twice in one start, in English and Persian.
#include "controllers/proxy_controller.h"
#include "fake_platform.h"
#include "journey.h"
#include "ui_setup.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

namespace {

QQuickItem *focused(const JourneyApp &app) {
    return app.window()->activeFocusItem();
}

QString focusedName(const JourneyApp &app) {
    QQuickItem *item = focused(app);
    return item ? item->objectName() : QString();
}

// Presses Tab (or Shift+Tab) until a control of this name that is drawn has the focus.
bool tabTo(const JourneyApp &app, const QString &name, bool backwards = false) {
    for (int press = 0; press < 90; ++press) {
        QQuickItem *item = focused(app);
        if (item && item->objectName() == name && item->isVisible())
            return true;
        app.key(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    }
    qWarning("Tab never reached %s (focus on \"%s\")", qPrintable(name), qPrintable(focusedName(app)));
    return false;
}

// The ring around the focused control is drawn inside the window in the theme's colour:
// sampled on its top edge, mid-way along, in a fresh frame.
QString ringFault; // why the last ringDrawn() failed

bool ringDrawn(const JourneyApp &app) {
    QQuickItem *control = focused(app);
    QQuickItem *ring = control ? focusRingOf(control) : nullptr;
    if (!ring || !app.insideWindow(ring)) {
        ringFault = QStringLiteral("no focus ring in the window around \"%1\"").arg(focusedName(app));
        return false;
    }
    const QColor want = QQmlProperty::read(ring, QStringLiteral("border.color")).value<QColor>();
    // The ring sits at fractional positions in a list, so one of its rows may be blended
    // with the page: the best of its pixel rows counts.
    QColor got;
    for (qreal y : {0.5, 1.0, 1.5}) {
        got = app.colourAt(ring, QPointF(ring->width() / 2, y));
        if (sameColour(got, want, 16))
            break;
    }
    if (!sameColour(got, want, 16)) {
        const QRectF at = JourneyApp::sceneRect(ring);
        QQuickItem *list = app.find(QStringLiteral("proxyList"));
        const QRectF view = JourneyApp::sceneRect(list);
        ringFault =
            QStringLiteral("ring of \"%1\": %2 drawn, %3 wanted; ring at y %4..%5, list view y %6..%7")
                .arg(focusedName(app), got.name(), want.name())
                .arg(at.top())
                .arg(at.bottom())
                .arg(view.top())
                .arg(view.bottom());
        return false;
    }
    return true;
}

void collectNamed(QQuickItem *in, const QString &name, QList<QQuickItem *> &out) {
    for (QQuickItem *child : in->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            out.append(child);
        else
            collectNamed(child, name, out);
    }
}

// The first card of a list whose top is drawn in its viewport.
QQuickItem *firstCardShown(QQuickItem *list, const QString &card) {
    const QRectF view = JourneyApp::sceneRect(list);
    QList<QQuickItem *> cards;
    collectNamed(list->property("contentItem").value<QQuickItem *>(), card, cards);
    QQuickItem *best = nullptr;
    qreal bestY = 1e9;
    for (QQuickItem *item : cards) {
        const QRectF r = JourneyApp::sceneRect(item);
        if (r.top() >= view.top() - 1 && r.top() < view.bottom() && r.top() < bestY) {
            best = item;
            bestY = r.top();
        }
    }
    return best;
}

bool pageShown(const JourneyApp &app, const QString &name) {
    return app.visibleNamed(name) != nullptr;
}

} // namespace

class TestJourneyKeyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

    static void states() {
        addStateRows({JourneyState::installedLight(), JourneyState::persian(), JourneyState::narrow()});
    }

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    void serversByKeyboardAlone_data() { states(); }
    void serversByKeyboardAlone() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        QQuickItem *list = app.waitFor("proxyList", 15000);
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(!app.findAll("proxyCard").isEmpty(), 15000);
        QSignalSpy requests(&m_home->service(), &catalogue_service::CatalogueServer::requestLogged);

        for (int round = 0; round < 2; ++round) {
            // The sort menu: Return opens it, Down and Return choose the next order.
            QVERIFY(tabTo(app, "sortMenuButton"));
            QTRY_VERIFY2(ringDrawn(app), qPrintable(ringFault));
            QQuickItem *sortButton = focused(app);
            const int order = sortButton->property("current").toInt();
            app.key(Qt::Key_Return);
            QTRY_VERIFY(app.popupShown("sortMenu"));
            // The menu starts on the current order; the arrow goes to its neighbour.
            const bool down = order < 2;
            app.key(down ? Qt::Key_Down : Qt::Key_Up);
            app.key(Qt::Key_Return);
            QTRY_VERIFY(app.popupGone("sortMenu"));
            QCOMPARE(sortButton->property("current").toInt(), down ? order + 1 : order - 1);

            // Refresh: Return on the button, then F5 and Ctrl+R, each asks the service.
            QVERIFY(tabTo(app, "refreshButton"));
            QTRY_VERIFY2(ringDrawn(app), qPrintable(ringFault));
            for (const auto &[key, modifiers] :
                 {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_F5, Qt::NoModifier},
                  std::pair{Qt::Key_R, Qt::ControlModifier}}) {
                // A refresh while a load runs is dropped by design: wait for the list to settle.
                QTRY_VERIFY_WITH_TIMEOUT(!ProxyController::to()->loadingFor(QStringLiteral("my")), 15000);
                const qsizetype before = requests.count();
                app.key(key, modifiers);
                QTRY_VERIFY2_WITH_TIMEOUT(requests.count() > before,
                                          qPrintable(QKeySequence(key | modifiers).toString()), 5000);
                QTRY_VERIFY_WITH_TIMEOUT(!app.findAll("proxyCard").isEmpty(), 15000);
            }

            // A card's Copy by Space, and Ctrl+C while the card holds the focus.
            QVERIFY(tabTo(app, "copyButton"));
            // Fresh probes may still re-sort the cards after the refreshes: give the list time
            // to settle with the focused card revealed.
            QTRY_VERIFY2_WITH_TIMEOUT(ringDrawn(app), qPrintable(ringFault), 15000);
            FakeClipboard *clipboard = m_home->platform().clipboard;
            qsizetype writes = clipboard->writes.size();
            app.key(Qt::Key_Space);
            QTRY_COMPARE(clipboard->writes.size(), writes + 1);
            const QString link = clipboard->writes.last();
            QVERIFY(!link.isEmpty());
            app.key(Qt::Key_C, Qt::ControlModifier);
            QTRY_COMPARE(clipboard->writes.size(), writes + 2);
            QCOMPARE(clipboard->writes.last(), link);

            // Page Down moves the list on by a screen; Home brings it back.
            QQuickItem *firstBefore = firstCardShown(list, "proxyCard");
            const qreal yBefore = list->property("contentY").toReal();
            app.key(Qt::Key_PageDown);
            QTRY_VERIFY(list->property("contentY").toReal() > yBefore + list->height() / 2);
            QTRY_VERIFY(firstCardShown(list, "proxyCard") &&
                        firstCardShown(list, "proxyCard") != firstBefore);
            app.key(Qt::Key_Home);
            QTRY_VERIFY(list->property("contentY").toReal() <= yBefore + 1);

            // Ctrl+2 shows the second tab, Ctrl+1 the first again.
            app.key(Qt::Key_2, Qt::ControlModifier);
            QTRY_VERIFY(pageShown(app, "v2rayScreen"));
            QVERIFY(!pageShown(app, "serversScreen"));
            app.key(Qt::Key_1, Qt::ControlModifier);
            QTRY_VERIFY(pageShown(app, "serversScreen"));

            // F1 opens the shortcuts inside the window, Escape closes them.
            app.key(Qt::Key_F1);
            QTRY_VERIFY(app.popupShown("shortcutsSheet"));
            QQuickItem *title = app.waitFor("shortcutsTitle");
            QVERIFY(title && app.insideWindow(title));
            QVERIFY(!JourneyApp::shownText(title).isEmpty());
            app.key(Qt::Key_Escape);
            QTRY_VERIFY(app.popupGone("shortcutsSheet"));
        }
    }

    void settingsByKeyboardAlone_data() { states(); }
    void settingsByKeyboardAlone() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        const bool rtl = !state.locale.isEmpty();
        const QColor light = app.window()->color();

        app.key(Qt::Key_5, Qt::ControlModifier);
        QTRY_VERIFY(pageShown(app, "moreFlickable"));

        for (int round = 0; round < 2; ++round) {
            // Theme: Space chooses Dark; the arrow drawn towards System moves there.
            QVERIFY(tabTo(app, "themeDark"));
            QTRY_VERIFY2(ringDrawn(app), qPrintable(ringFault));
            app.key(Qt::Key_Space);
            QTRY_VERIFY(app.window()->color() != light);
            QVERIFY(focused(app)->property("checked").toBool());
            app.key(rtl ? Qt::Key_Left : Qt::Key_Right);
            QTRY_COMPARE(focusedName(app), QString("themeSystem"));
            QVERIFY(focused(app)->property("checked").toBool());
            QTRY_VERIFY2(ringDrawn(app), qPrintable(ringFault));
            QVERIFY(tabTo(app, "themeLight", true));
            app.key(Qt::Key_Return);
            QTRY_COMPARE(app.window()->color(), light);

            // The language row opens its sheet by Return; Escape closes it.
            QVERIFY(tabTo(app, "rowLanguage"));
            QTRY_VERIFY2(ringDrawn(app), qPrintable(ringFault));
            app.key(Qt::Key_Return);
            QTRY_VERIFY(app.popupShown("languageSheet"));
            // Opened from the keyboard, the sheet's first choice has the focus and its ring.
            QTRY_VERIFY(focused(app) &&
                        JourneyApp::inside(focused(app), panelOf(app.openPopup("languageSheet"))));
            QTRY_VERIFY2(ringDrawn(app), qPrintable(ringFault));
            app.key(Qt::Key_Escape);
            QTRY_VERIFY(app.popupGone("languageSheet"));
            // Closed, the focus and its ring are back on the row that opened it.
            QTRY_COMPARE(focusedName(app), QString("rowLanguage"));
            QTRY_VERIFY2(ringDrawn(app), qPrintable(ringFault));

            // A page the same way: Return opens it, Escape closes it, the row has the ring.
            QVERIFY(tabTo(app, "rowPrivacy"));
            app.key(Qt::Key_Return);
            QTRY_VERIFY(pageShown(app, "policyCard"));
            app.key(Qt::Key_Escape);
            QTRY_VERIFY(pageShown(app, "moreFlickable") && !pageShown(app, "policyCard"));
            QTRY_COMPARE(focusedName(app), QString("rowPrivacy"));
            QTRY_VERIFY2(ringDrawn(app), qPrintable(ringFault));

            // The switch row flips with Space.
            QVERIFY(tabTo(app, "rowPush"));
            QTRY_VERIFY2(ringDrawn(app), qPrintable(ringFault));
            QQuickItem *row = focused(app);
            const bool was = row->property("checked").toBool();
            app.key(Qt::Key_Space);
            QTRY_COMPARE(row->property("checked").toBool(), !was);

            // The tab bar: arrows move along it and show the tab they land on.
            QVERIFY(tabTo(app, "tab4"));
            QTRY_VERIFY2(ringDrawn(app), qPrintable(ringFault));
            app.key(rtl ? Qt::Key_Right : Qt::Key_Left);
            QTRY_COMPARE(focusedName(app), QString("tab3"));
            QTRY_VERIFY(!pageShown(app, "moreFlickable"));
            app.key(rtl ? Qt::Key_Left : Qt::Key_Right);
            QTRY_VERIFY(pageShown(app, "moreFlickable"));
        }
    }
};

QTEST_MAIN(TestJourneyKeyboard)
#include "tst_journey_keyboard.moc"

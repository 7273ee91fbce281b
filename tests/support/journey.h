#pragma once

// Journeys: the whole application in-process (offscreen) against the local catalogue
// service, started from a stored state, driven only through its input (clicks, keys, the
// wheel) and checked by what is drawn (geometry in the window, colours of a grabbed frame,
// the text shown).
//
//   JourneyHome home;                       // service + throw-away home, shared by runs
//   home.prepare(JourneyState::dark());     // what an earlier run left on disk
//   JourneyApp app(home, state);            // one start of the program
//   QVERIFY(app.waitForShell());
//   app.click(app.waitFor("tab4"));
//
// Every look-up fails the running test with a message instead of handing back null.

#include "catalogue_server.h"

#include <QColor>
#include <QImage>
#include <QMetaType>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

class ClientFixture;
class FakePlatform;
class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

// A stored starting state: what the preference file holds when the program starts.
struct JourneyState {
    QString name;          // row name in a data table
    bool installed = true; // registered and past the onboarding
    QString theme;         // "Light", "Dark", "System" or empty (never chosen)
    QString locale;        // "fa", … or empty (never chosen: English)
    int width = 420;
    int height = 800;
    // An installed start has seen the catalogue's pop-up notices in earlier runs, so none
    // stands in front of the first clicks; journeys about the notice clear this.
    bool noticesSeen = true;

    static JourneyState firstRun() { return {QStringLiteral("first run"), false, {}, {}, 420, 800}; }
    static JourneyState installedLight() {
        return {QStringLiteral("installed"), true, QStringLiteral("Light"), {}, 420, 800};
    }
    static JourneyState dark() {
        return {QStringLiteral("dark"), true, QStringLiteral("Dark"), {}, 420, 800};
    }
    static JourneyState persian() {
        return {QStringLiteral("persian"), true, QStringLiteral("Light"), QStringLiteral("fa"), 420, 800};
    }
    static JourneyState narrow() {
        return {QStringLiteral("narrow"), true, QStringLiteral("Light"), {}, 340, 760};
    }
    static JourneyState wide() {
        return {QStringLiteral("wide"), true, QStringLiteral("Light"), {}, 1280, 800};
    }
};
Q_DECLARE_METATYPE(JourneyState)

// A journey's data table: the "state" column and one row per state, named after it.
void addStateRows(std::initializer_list<JourneyState> states);

// The service and the throw-away home every run of one journey table shares. The
// service starts with the demo catalogue, encrypted pages on.
class JourneyHome {
public:
    JourneyHome();
    ~JourneyHome();
    JourneyHome(const JourneyHome &) = delete;
    JourneyHome &operator=(const JourneyHome &) = delete;

    catalogue_service::CatalogueServer &service() { return m_service; }
    FakePlatform &platform() { return *m_platform; }
    QStringList fallbackLists() const;
    // Fallback-list addresses for the starts that follow instead of the service's own
    // (empty: the service's own again).
    void setFallbackLists(QStringList lists) { m_fallbackLists = std::move(lists); }

    // Puts the preference store into `state`: a first run empties it; an installed state
    // registers once (a real first run through the onboarding, kept for later calls) and
    // then sets the theme and language the state names.
    void prepare(const JourneyState &state);

private:
    catalogue_service::CatalogueServer m_service;
    std::unique_ptr<ClientFixture> m_fixture;
    std::unique_ptr<FakePlatform> m_platform;
    QByteArray m_installedStore; // the preference file as the first registration left it
    QStringList m_fallbackLists;
};

// One start of the program: the controllers of a fresh start and the main window, sized
// as the state says and shown.
class JourneyApp {
public:
    JourneyApp(JourneyHome &home, const JourneyState &state);
    ~JourneyApp();
    JourneyApp(const JourneyApp &) = delete;
    JourneyApp &operator=(const JourneyApp &) = delete;

    QQuickWindow *window() const { return m_window; }
    bool loaded() const { return m_window != nullptr; }

    // The root screen's object name once the router has settled on it (no transition).
    bool settledOn(const QString &screenName) const;
    // The object name of the screen the router shows (empty before the first one).
    QString screenName() const;
    // Waits for the home screen of an installed start (splash passed).
    bool waitForShell(int timeoutMs = 20000);

    // By object name anywhere in the window: screens, list delegates, popups and their
    // content. Null when absent; `waitFor` waits up to `timeoutMs` for a visible one and
    // records a test failure naming it when none came.
    QQuickItem *find(const QString &name) const;
    QObject *findObject(const QString &name) const;
    QQuickItem *waitFor(const QString &name, int timeoutMs = 5000) const;
    QList<QQuickItem *> findAll(const QString &name) const;
    // Every object of this name, items and popups alike (names repeat across pages and cards).
    QList<QObject *> findAllObjects(const QString &name) const;
    // The first item of this name that is visible and inside the window, else null.
    QQuickItem *visibleNamed(const QString &name) const;
    // The popup of this name that is open, else null.
    QObject *openPopup(const QString &name) const;
    // The root of everything drawn: the content item and the overlay with the open popups.
    QQuickItem *rootItem() const;

    // Input, as a user gives it. Clicks go to the item's centre (or `at`, item-local).
    void click(QQuickItem *item, QPointF at = {-1, -1}) const;
    void rightClick(QQuickItem *item, QPointF at = {-1, -1}) const;
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    void typeText(const QString &text) const;
    // Turns the wheel over `item` by `steps` notches (positive: towards the end).
    void wheel(QQuickItem *item, int steps) const;
    void resize(int width, int height) const;

    // What is drawn. `waitFrame` renders and waits for the next frame to be swapped.
    void waitFrame() const;
    QImage grab() const;
    // The colour drawn at an item-local point (its centre by default), from a fresh frame.
    QColor colourAt(QQuickItem *item, QPointF at = {-1, -1}) const;
    static QRectF sceneRect(const QQuickItem *item);
    bool insideWindow(const QQuickItem *item) const;
    static bool inside(const QQuickItem *item, const QQuickItem *container, qreal slack = 0.5);
    // Visible, inside the window and touching the inside of every clipping ancestor (a list's
    // viewport) — at least partly drawn.
    bool drawn(const QQuickItem *item) const;
    // Visible, inside the window and wholly inside every clipping ancestor.
    bool drawnWhole(const QQuickItem *item) const;
    // Whether `item` is still what `lookUp` finds, at the same place, after `ms`: lists move
    // their cards while they sort themselves by fresh probes.
    static bool staysPut(QQuickItem *item, const std::function<QQuickItem *()> &lookUp, int ms = 300);
    // The text an OmbrelText/Text/Label or control shows.
    static QString shownText(const QQuickItem *item);
    // True while a popup with this object name is open and its enter transition ended.
    bool popupShown(const QString &name) const;
    bool popupGone(const QString &name) const;

    QQmlApplicationEngine *engine() const { return m_engine.get(); }

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

// Look-ups in the item tree below `root` (not `root` itself), depth first; null-safe.
QQuickItem *childNamed(QQuickItem *root, const QString &name);
QList<QQuickItem *> childrenNamed(QQuickItem *root, const QString &name);
// Every object of this name below `root`, following both object and visual children.
QList<QObject *> objectsNamed(QObject *root, const QString &name);
// What a popup draws: its panel (Qt 6.4 has no popupItem property).
QQuickItem *panelOf(QObject *popup);

// The focus ring drawn for `control` (a visible "focusRing" among its descendants), or null.
QQuickItem *focusRingOf(QQuickItem *control);

// Two colours as a person would tell them apart: every channel within `tolerance`.
bool sameColour(const QColor &a, const QColor &b, int tolerance = 6);

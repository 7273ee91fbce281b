/*
 * Starts the application's QML window inside the test process, feeds it synthetic input and
 * measures what it draws. JourneyHome::prepare() writes the preference file and the process-wide
 * addresses first, and the JourneyApp built next starts from them; that store, those addresses and
 * the service locator are globals, so runs follow one another and do not overlap. Within a run, a
 * name is looked up in the object and item trees, the hit is turned into an item, and input or
 * checks work on that item's scene coordinates. Waiting is done by spinning the event loop in
 * short steps, because the service and the window share it.
 */
#include "journey.h"

#include "app/initial_binding.h"
#include "base/service_locator.h"
#include "catalogue_data.h"
#include "client/http_connection.h"
#include "client/secret_store.h"
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/boot_controller.h"
#include "fake_platform.h"
#include "platform/pref_store.h"
#include "task_runner.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using catalogue_service::CatalogueServer;

namespace {

// Depth-first search that returns the first match, testing `in` itself before its descendants.
// QObject children are walked first, then the visual children owned by some other object, which
// the first walk cannot reach from here.
QObject *findIn(QObject *in, const QString &name) {
    if (!in)
        return nullptr;
    if (in->objectName() == name)
        return in;
    for (QObject *child : in->children())
        if (QObject *found = findIn(child, name))
            return found;
    if (auto *item = qobject_cast<QQuickItem *>(in)) {
        for (QQuickItem *child : item->childItems())
            if (child->parent() != in)
                if (QObject *found = findIn(child, name))
                    return found;
    }
    return nullptr;
}

// Gathers items only: a popup is a QObject but not a QQuickItem, so it is passed over here and
// needs collectObjects(). An item can be reached through its owner and again through its visual
// parent, hence the contains() test before appending.
void collect(QObject *in, const QString &name, QList<QQuickItem *> &out) {
    if (!in)
        return;
    if (auto *item = qobject_cast<QQuickItem *>(in); item && in->objectName() == name && !out.contains(item))
        out.append(item);
    for (QObject *child : in->children())
        collect(child, name, out);
    if (auto *item = qobject_cast<QQuickItem *>(in))
        for (QQuickItem *child : item->childItems())
            if (child->parent() != in)
                collect(child, name, out);
}

// A popup is found by name as the Popup object; what is drawn is its popupItem.
QQuickItem *visualOf(QObject *object) {
    if (!object)
        return nullptr;
    if (auto *item = qobject_cast<QQuickItem *>(object))
        return item;
    if (object->inherits("QQuickPopup")) {
        // Qt 6.4 has no popupItem property; the content item sits in the popup item.
        if (auto *item = object->property("popupItem").value<QQuickItem *>())
            return item;
        // Either part is a visual child of the popup item, so its parent is the item wanted. The
        // background serves when there is no content item or it has no parent yet.
        for (const char *part : {"contentItem", "background"})
            if (auto *item = object->property(part).value<QQuickItem *>(); item && item->parentItem())
                return item->parentItem();
    }
    return nullptr;
}

// isVisible() already takes hidden ancestors into account; window() adds that the item belongs to
// a scene at all.
bool effectivelyVisible(const QQuickItem *item) {
    return item && item->isVisible() && item->window();
}

void collectObjects(QObject *in, const QString &name, QList<QObject *> &out) {
    if (!in)
        return;
    if (in->objectName() == name && !out.contains(in))
        out.append(in);
    for (QObject *child : in->children())
        collectObjects(child, name, out);
    if (auto *item = qobject_cast<QQuickItem *>(in))
        for (QQuickItem *child : item->childItems())
            if (child->parent() != in)
                collectObjects(child, name, out);
}

// Follows visual children only. An item has one visual parent, so no duplicate check is needed
// here, unlike in the two collectors above.
void collectChildren(QQuickItem *root, const QString &name, QList<QQuickItem *> &out) {
    if (!root)
        return;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            out.append(child);
        collectChildren(child, name, out);
    }
}

QString refusedUrl() {
    return QStringLiteral("https://127.0.0.1:9/");
}

} // namespace

// Alpha is not compared. With a tolerance of 6, channels of 100 and 106 match while 100 and 107 do
// not.
bool sameColour(const QColor &a, const QColor &b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Call this from a test's _data function; the test then fetches the column as a JourneyState
// called "state".
void addStateRows(std::initializer_list<JourneyState> states) {
    QTest::addColumn<JourneyState>("state");
    for (const JourneyState &s : states)
        QTest::newRow(qPrintable(s.name)) << s;
}

// A child is tested before its own descendants, and its whole subtree before the next sibling, so
// the result is the first match in that order even if it is hidden.
QQuickItem *childNamed(QQuickItem *root, const QString &name) {
    if (!root)
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = childNamed(child, name))
            return found;
    }
    return nullptr;
}

QList<QQuickItem *> childrenNamed(QQuickItem *root, const QString &name) {
    QList<QQuickItem *> out;
    collectChildren(root, name, out);
    return out;
}

QList<QObject *> objectsNamed(QObject *root, const QString &name) {
    QList<QObject *> out;
    collectObjects(root, name, out);
    return out;
}

// A hidden ring does not end the search, which goes on below it and among its siblings. `control`
// must not be null.
QQuickItem *focusRingOf(QQuickItem *control) {
    for (QQuickItem *child : control->childItems()) {
        if (child->objectName() == QLatin1String("focusRing") && child->isVisible())
            return child;
        if (QQuickItem *hit = focusRingOf(child))
            return hit;
    }
    return nullptr;
}

QQuickItem *panelOf(QObject *popup) {
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? content->parentItem() : nullptr;
}

// ---------------------------------------------------------------------------------------

JourneyHome::JourneyHome() {
    // Nothing can run without the service, so a failed start aborts the whole test program rather
    // than one test.
    if (!m_service.start(0))
        qFatal("journey: the catalogue service did not start: %s", qPrintable(m_service.errorString()));
    m_service.loadDemoSeed();
    m_service.setEncryptPayloads(true);
    m_fixture = std::make_unique<ClientFixture>();
    m_platform = std::make_unique<FakePlatform>();
}

// Defined here because the header only forward-declares both classes, and unique_ptr needs the
// complete types to delete them. The platform goes before the fixture, the reverse of their
// creation.
JourneyHome::~JourneyHome() {
    m_platform.reset();
    m_fixture.reset();
}

QStringList JourneyHome::fallbackLists() const {
    if (!m_fallbackLists.isEmpty())
        return m_fallbackLists;
    const QString base = m_service.baseUrl();
    return {base + QStringLiteral("static/domains.json"), base + QStringLiteral("raw/domains.json")};
}

void JourneyHome::prepare(const JourneyState &state) {
    const QString path = m_fixture->prefsPath();
    // Replaces the preference file and opens it afresh; empty content leaves no file at all. The
    // store is shut down before its file is removed and rewritten, and initialised only once the
    // new content is in place. Addresses and the connection's token live outside the file, so they
    // are put back here too, or one run would leak into the next.
    const auto reopen = [&](const QByteArray &content) {
        StorageManager::shutdown();
        QFile::remove(path);
        if (!content.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(content);
        }
        StorageManager::init(path);
        StorageManager::prefs->setSaveDelay(0);
        Static::reset();
        // The service over HTTPS, which it does not speak, then over plain HTTP.
        const QString base = m_service.baseUrl();
        // Assigned after Static::reset(), so that the local service's addresses are the last ones
        // written.
        Static::ip = {QString(base).replace(QStringLiteral("http://"), QStringLiteral("https://")),
                      refusedUrl()};
        Static::aux = {base + QStringLiteral("static/domain.txt"), base + QStringLiteral("raw/domain.txt")};
        httpConnection::con()->clearToken();
    };

    // The first installed state pays for a real registration; later calls reuse the bytes kept in
    // m_installedStore.
    if (state.installed && m_installedStore.isEmpty()) {
        // One real first run: registration, then past the onboarding.
        reopen({});
        {
            // The inner block ends this app's life before the store is flushed and its file read,
            // so the copy is taken from a program that has stopped.
            JourneyApp app(*this, JourneyState::firstRun());
            // One deadline covers both waits: if the onboarding takes 12 seconds to appear, 18
            // remain for reaching the shell.
            QDeadlineTimer deadline(30000);
            while (!app.settledOn(QStringLiteral("onboardingScreen")) && !deadline.hasExpired())
                QTest::qWait(20);
            if (QQuickItem *skip = app.find(QStringLiteral("skipButton")))
                app.click(skip);
            while (!app.settledOn(QStringLiteral("shell")) && !deadline.hasExpired())
                QTest::qWait(20);
            if (!app.settledOn(QStringLiteral("shell")))
                qWarning("journey: the first run did not reach the home screen");
        }
        // The file is read directly from disk, so values still held in memory have to be written
        // out first.
        StorageManager::prefs->flush();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            m_installedStore = file.readAll();
    }

    // Reopened even right after the first run above, so every installed state starts from the same
    // bytes. Theme, language and seen notices are written on top and never enter m_installedStore:
    // a dark run followed by an installedLight() one does not inherit its theme.
    reopen(state.installed ? m_installedStore : QByteArray());
    // An empty theme or locale writes nothing and leaves the key as the stored file has it, which
    // is how "never chosen" is expressed.
    if (!state.theme.isEmpty())
        runTask(StorageManager::prefs->setString(QStringLiteral("selectedThemes"), state.theme));
    if (!state.locale.isEmpty())
        runTask(StorageManager::prefs->setString(QStringLiteral("app_locale"), state.locale));
    // The ids come from a newly built demo catalogue, not from the running service, so a pop-up
    // that a test adds to the service is not marked as seen. Ids 3 and 7 would be stored as "3,7".
    if (state.installed && state.noticesSeen) {
        QStringList popups;
        for (const auto &promotion :
             catalogue_service::demoCatalogue(catalogue_service::DemoEndpoints{}).promotions) {
            if (promotion.type == QLatin1String("popup"))
                popups << QString::number(promotion.id);
        }
        runTask(StorageManager::prefs->setString(QStringLiteral("seen_popup_ad_ids"),
                                                 popups.join(QLatin1Char(','))));
    }
}

// ---------------------------------------------------------------------------------------

JourneyApp::JourneyApp(JourneyHome &home, const JourneyState &state) {
    // The bindings come first, since the next line already asks for the boot controller. Its
    // fallback lists are set before the QML is loaded, so the window cannot start with other
    // addresses.
    InitialBinding::dependencies();
    BootController::to()->setFallbackListUrls(home.fallbackLists());
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Ombrel/Main.qml")));
    if (!m_engine->rootObjects().isEmpty())
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    // qFail() records the failure but does not leave the test, and the constructor still
    // completes. Callers can check loaded() before using the window.
    if (!m_window) {
        QTest::qFail("journey: the main window did not load", __FILE__, __LINE__);
        return;
    }
    m_window->resize(state.width, state.height);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window))
        qWarning("journey: the main window was not exposed");
    waitFrame();
}

// The engine owns the window and the QML objects, so it is destroyed while the controllers they
// refer to still exist; the service locator is emptied afterwards.
JourneyApp::~JourneyApp() {
    m_engine.reset();
    ServiceLocator::reset();
}

// A screen that is already current does not count while the router is busy, so a click made after
// this returns true does not land in the middle of a transition.
bool JourneyApp::settledOn(const QString &screenName) const {
    if (!m_window)
        return false;
    auto *screen = m_window->property("currentScreen").value<QQuickItem *>();
    QQuickItem *router = find(QStringLiteral("router"));
    return screen && router && !router->property("busy").toBool() && screen->objectName() == screenName;
}

QString JourneyApp::screenName() const {
    auto *screen = m_window ? m_window->property("currentScreen").value<QQuickItem *>() : nullptr;
    return screen ? screen->objectName() : QString();
}

bool JourneyApp::waitForShell(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!settledOn(QStringLiteral("shell")) && !deadline.hasExpired())
        QTest::qWait(20);
    // Asked again because the loop ends on success and on timeout alike. A timeout only returns
    // false, so the caller has to verify the result.
    if (!settledOn(QStringLiteral("shell")))
        return false;
    waitFrame();
    return true;
}

QQuickItem *JourneyApp::rootItem() const {
    if (!m_window)
        return nullptr;
    QQuickItem *content = m_window->contentItem();
    return content->parentItem() ? content->parentItem() : content;
}

QObject *JourneyApp::findObject(const QString &name) const {
    if (!m_window)
        return nullptr;
    // The root item holds the content item and the overlay with the open popups; popups
    // themselves are object children of the item that declares them.
    QQuickItem *root = rootItem();
    if (QObject *found = findIn(root, name))
        return found;
    // Second pass from the window object itself, for objects that it owns but that hang nowhere
    // below the root item.
    for (QObject *object : m_engine->rootObjects())
        if (QObject *found = findIn(object, name))
            return found;
    return nullptr;
}

QQuickItem *JourneyApp::find(const QString &name) const {
    return visualOf(findObject(name));
}

QList<QQuickItem *> JourneyApp::findAll(const QString &name) const {
    QList<QQuickItem *> out;
    if (!m_window)
        return out;
    collect(rootItem(), name, out);
    return out;
}

// Without a window rootItem() is null, and the search then gives an empty list.
QList<QObject *> JourneyApp::findAllObjects(const QString &name) const {
    return objectsNamed(rootItem(), name);
}

// Pages that are off to the side can hold visible items of the same name, so visibility alone is
// not enough; the item must also lie wholly within the window.
QQuickItem *JourneyApp::visibleNamed(const QString &name) const {
    for (QQuickItem *item : findAll(name))
        if (item->isVisible() && insideWindow(item))
            return item;
    return nullptr;
}

QObject *JourneyApp::openPopup(const QString &name) const {
    for (QObject *object : findAllObjects(name))
        if (object->inherits("QQuickPopup") && object->property("opened").toBool())
            return object;
    return nullptr;
}

QQuickItem *JourneyApp::waitFor(const QString &name, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    // The look-up comes before the deadline test, so even a timeout of 0 tries once. Only the
    // first match of the name is considered: a hidden copy found earlier hides a visible later
    // one, a case for visibleNamed().
    for (;;) {
        QQuickItem *item = find(name);
        if (effectivelyVisible(item))
            return item;
        if (deadline.hasExpired())
            break;
        QTest::qWait(10);
    }
    QTest::qFail(
        qPrintable(
            QStringLiteral("journey: no visible item named \"%1\" after %2 ms").arg(name).arg(timeoutMs)),
        __FILE__, __LINE__);
    return nullptr;
}

void JourneyApp::click(QQuickItem *item, QPointF at) const {
    if (!item) {
        QTest::qFail("journey: click on a missing item", __FILE__, __LINE__);
        return;
    }
    // A negative x stands for "no point given" and selects the centre: an item of 100 by 40 is
    // clicked at (50, 20). The event goes to the window, not to the item, so whatever lies on top
    // at that point receives it, as with a real mouse.
    const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, item->mapToScene(local).toPoint());
    QCoreApplication::processEvents();
}

void JourneyApp::rightClick(QQuickItem *item, QPointF at) const {
    if (!item) {
        QTest::qFail("journey: right-click on a missing item", __FILE__, __LINE__);
        return;
    }
    const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
    QTest::mouseClick(m_window, Qt::RightButton, Qt::NoModifier, item->mapToScene(local).toPoint());
    QCoreApplication::processEvents();
}

void JourneyApp::key(int key, Qt::KeyboardModifiers modifiers) const {
    QTest::keyClick(m_window, Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
}

void JourneyApp::typeText(const QString &text) const {
    // QTest::keyClicks takes widgets only; a window gets one key click per character.
    for (QChar ch : text) {
        // Printable ASCII goes out as real key codes. Anything else, such as Persian letters, is
        // sent as text with an unknown key; that includes control characters, so use key() for
        // Return or Tab.
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7f)
            QTest::keyClick(m_window, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QCoreApplication::processEvents();
}

void JourneyApp::wheel(QQuickItem *item, int steps) const {
    if (!item) {
        QTest::qFail("journey: wheel over a missing item", __FILE__, __LINE__);
        return;
    }
    const QPointF pos = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPoint global = m_window->mapToGlobal(pos.toPoint());
    for (int i = 0; i < std::abs(steps); ++i) {
        // An angle delta of 120 is one notch in Qt, and a negative one scrolls towards the end,
        // hence the flipped sign. The position is worked out once, so all notches hit the same
        // point even as content moves beneath it.
        QWheelEvent event(pos, global, QPoint(), QPoint(0, steps > 0 ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Stamped like the platform's events: a flickable ignores a wheel event no later than
        // the one before it and turns the time between notches into speed.
        static QElapsedTimer clock;
        // The clock is static and never restarted, so timestamps keep rising across calls and
        // across windows.
        if (!clock.isValid())
            clock.start();
        event.setTimestamp(ulong(clock.elapsed()) + 1000);
        QCoreApplication::sendEvent(m_window, &event);
        QTest::qWait(16);
    }
}

void JourneyApp::resize(int width, int height) const {
    m_window->resize(width, height);
    // Gives the new size time to reach the layout before the frame is awaited.
    QTest::qWait(50);
    waitFrame();
}

void JourneyApp::waitFrame() const {
    if (!m_window)
        return;
    // The spy is connected before the update is requested, so a quick frame is not missed.
    // update() is needed because an idle window renders nothing by itself. After a second without
    // a frame the wait ends silently.
    QSignalSpy frames(m_window, &QQuickWindow::frameSwapped);
    m_window->update();
    frames.wait(1000);
    QCoreApplication::processEvents();
}

QImage JourneyApp::grab() const {
    waitFrame();
    return m_window->grabWindow();
}

QColor JourneyApp::colourAt(QQuickItem *item, QPointF at) const {
    if (!item)
        return {};
    const QImage image = grab();
    const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
    const QPointF scene = item->mapToScene(local);
    // The grabbed image is in device pixels while scene coordinates are logical: at a ratio of 2,
    // scene point (50.5, 20) is read at pixel (101, 40).
    const qreal ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1;
    const QPoint pixel(int(scene.x() * ratio), int(scene.y() * ratio));
    // A point outside the frame gives an invalid colour. Its channels read 0, like black, so check
    // isValid() before comparing it with a dark colour.
    if (!image.rect().contains(pixel))
        return {};
    return image.pixelColor(pixel);
}

QRectF JourneyApp::sceneRect(const QQuickItem *item) {
    return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

bool JourneyApp::insideWindow(const QQuickItem *item) const {
    const QRectF r = sceneRect(item);
    // The null test matters because sceneRect() gives an empty rectangle at the origin for null,
    // which would pass the other comparisons. Half a pixel is allowed for rounding: in a window
    // 420 wide, a right edge at 420.4 is inside and one at 420.6 is not.
    return item && r.left() >= -0.5 && r.top() >= -0.5 && r.right() <= m_window->width() + 0.5 &&
           r.bottom() <= m_window->height() + 0.5;
}

// Both rectangles are in scene coordinates, so the two items need not be related.
bool JourneyApp::inside(const QQuickItem *item, const QQuickItem *container, qreal slack) {
    if (!item || !container)
        return false;
    const QRectF r = sceneRect(item);
    const QRectF c = sceneRect(container).adjusted(-slack, -slack, slack, slack);
    return c.contains(r);
}

// Each clipping ancestor is compared with the item separately. Opacity and items painted on top
// are not considered.
bool JourneyApp::drawn(const QQuickItem *item) const {
    if (!item || !item->isVisible() || !item->window() || item->width() <= 0 || !insideWindow(item))
        return false;
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->clip() && !up->mapRectToScene(up->boundingRect()).intersects(sceneRect(item)))
            return false;
    return true;
}

// Stricter than drawn(): in a window 800 high, a card spanning 680 to 760 in a list clipped at 700
// counts as drawn but not as drawn whole.
bool JourneyApp::drawnWhole(const QQuickItem *item) const {
    if (!item || !item->isVisible() || !item->window() || item->width() <= 0 || !insideWindow(item))
        return false;
    for (const QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->clip() && !inside(item, up))
            return false;
    return true;
}

bool JourneyApp::staysPut(QQuickItem *item, const std::function<QQuickItem *()> &lookUp, int ms) {
    if (!item)
        return false;
    const QRectF at = sceneRect(item);
    QTest::qWait(ms);
    // The pointer comparison must come first. The item may have been deleted during the wait, and
    // then the look-up no longer returns it and its geometry is not touched.
    return lookUp() == item && sceneRect(item) == at;
}

// Reads the "text" property by name; an item without one gives an empty string, the same as an
// item with no text.
QString JourneyApp::shownText(const QQuickItem *item) {
    return item ? item->property("text").toString() : QString();
}

bool JourneyApp::popupShown(const QString &name) const {
    QObject *popup = findObject(name);
    QQuickItem *item = visualOf(popup);
    return popup && popup->property("opened").toBool() && effectivelyVisible(item) && insideWindow(item);
}

// Not the opposite of popupShown(): during an enter or exit transition the popup is visible but
// not opened, and both return false. A popup that does not exist counts as gone.
bool JourneyApp::popupGone(const QString &name) const {
    QObject *popup = findObject(name);
    return !popup || !popup->property("visible").toBool();
}

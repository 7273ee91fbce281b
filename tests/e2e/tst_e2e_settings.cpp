// The settings tab and the pages around it, driven as a user would: clicks and typing on the
// real QML screens, with the real controllers over a throw-away preference store, the
// platform replaced by fakes and the service by a loopback server.
#include "base/navigation.h"
#include "base/service_locator.h"
#include "build_settings.h"
#include "catalogue_server.h"
#include "client/http_connection.h"
#include "client/static.h"
#include "client_fixture.h"
#include "controllers/activity_controller.h"
#include "controllers/ads_service.h"
#include "controllers/app_info.h"
#include "controllers/connection_health_controller.h"
#include "controllers/locale_controller.h"
#include "controllers/news_controller.h"
#include "controllers/theme_controller.h"
#include "fake_platform.h"
#include "platform/pref_store.h"
#include "task_runner.h"
#include "test_http_server.h"
#include "ui_setup.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <stdexcept>

// Drives the application's QML screens inside a real window and checks what the user, the
// preference store and the server get to see. init() builds a fresh server, client fixture, fake
// platform, engine and window for a test, while the controllers are registered once and outlive
// the tests, so init() also puts their state back. A test loads a screen with show(), reaches into
// it by object name with find() or findSoon(), and acts through click() or by writing a text
// property. Results that arrive through the event loop are awaited with the QTRY macros, the
// others are compared at once.
Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

using namespace Qt::StringLiterals;

namespace {

// The reply init() installs for any request, so a test that says nothing about the server sees its
// sends accepted.
const QByteArray okReply = R"({"success":true})";
// Goes through the same CannedReply::json call as the accepted reply, so the form has to tell a
// refusal from the body, by its success field.
const QByteArray refusedReply = R"({"success":false,"error":{"code":"duplicate_proxy","message":"Known"}})";
const QString v2rayLink =
    u"vless://0f3c6e0e-1b8a-4a55-9d7b-6c2f61f0c001@203.0.113.7:443?security=tls#Frankfurt"_s;
const QString tgLink = u"tg://proxy?server=198.51.100.4&port=443&secret=0123456789abcdef0123456789abcdef"_s;

// Something for Navigation to push to; the requests are what the tests look at.
class FakeNavigator : public QObject {};

} // namespace

// One instance runs all the tests. Members that hold per-test objects are filled in init() and
// emptied in cleanup(); a test that fails half way still gets its cleanup(), so the next one does
// not inherit its window.
class TestSettingsScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<ClientFixture> m_fixture;
    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<TestHttpServer> m_server;
    // Root items made by show(). setParentItem() gives them a visual parent but no owner, so they
    // are kept here and deleted in cleanup().
    QList<QObject *> m_roots;
    // Attached in initTestCase() and detached in cleanupTestCase(); as a plain member it outlives
    // both calls.
    FakeNavigator m_navigator;

    // Builds `type` filling the window (with the window's right-to-left switch, as the router
    // has it) and waits until it has been on screen once.
    QQuickItem *show(const QString &type, const QString &extra = {}) {
        // The component may go out of scope at the end of show(): the object it creates is
        // independent of it, but not of the engine, which has to stay until the roots are deleted.
        QQmlComponent component(m_engine.get());
        // The requested type is wrapped in an Item that carries the mirroring, and `extra` lands
        // inside the type's own braces, so it can set properties and declare children. For
        // "MoreScreen" with no extra the inner part reads "MoreScreen { id: s; anchors.fill:
        // parent }".
        component.setData(("import QtQuick\nimport Ombrel\nItem {\n anchors.fill: parent\n"
                           " LayoutMirroring.enabled: Tr.rtl\n LayoutMirroring.childrenInherit: true\n"
                           " property alias screen: s\n " +
                           type + " { id: s; anchors.fill: parent\n" + extra + " }\n}\n")
                              .toUtf8(),
                          QUrl(u"qrc:/test/"_s + type + u".qml"_s));
        // A QML error gives a null object. The errors are printed and null goes back to the
        // caller, whose QVERIFY or find() then ends the test.
        QObject *object = component.create();
        if (!object) {
            qWarning() << component.errors();
            return nullptr;
        }
        // Recorded before anything else is done with it, so cleanup() frees the page however the
        // test ends.
        m_roots.append(object);
        auto *root = qobject_cast<QQuickItem *>(object);
        root->setParentItem(m_window->contentItem());
        // The spy has to exist before update() asks for a frame, or a quick frameSwapped would be
        // missed and the wait would run its full two seconds.
        QSignalSpy frames(m_window.get(), &QQuickWindow::frameSwapped);
        m_window->update();
        // The result is not checked: if no frame comes within 2 seconds the test goes on and its
        // own checks decide.
        frames.wait(2000);
        QCoreApplication::processEvents();
        // Returns the page, not the wrapper around it. A test that wants to hide a whole page
        // therefore goes through parentItem().
        return root->property("screen").value<QQuickItem *>();
    }

    // By object name, through QObject children, the visual item tree (views and repeaters
    // parent their delegates only there) and the content of popups.
    static QObject *findObject(QObject *in, const QString &name) {
        // Null is accepted because the search hands itself property values that may hold no
        // object, such as a popup's item.
        if (!in)
            return nullptr;
        if (in->objectName() == name)
            return in;
        // Depth first, and the first match wins. Names like "switch" or "heartButton" may occur
        // more than once, so callers narrow the search by passing the row or page that holds the
        // one they mean.
        for (QObject *child : in->children())
            if (QObject *found = findObject(child, name))
                return found;
        // Visual children whose object parent is this same item were searched in the loop above;
        // only those with another parent, or none, are visited here, which saves walking whole
        // subtrees twice.
        if (auto *item = qobject_cast<QQuickItem *>(in)) {
            for (QQuickItem *child : item->childItems())
                if (child->parent() != in)
                    if (QObject *found = findObject(child, name))
                        return found;
        }
        // The popup class is private to Qt Quick Controls, so it is recognised by name. What a
        // popup shows hangs under its popupItem, which the two loops above do not reach from the
        // popup itself.
        if (in->inherits("QQuickPopup"))
            return findObject(in->property("popupItem").value<QObject *>(), name);
        return nullptr;
    }
    // Every look-up here expects the object: a missing one ends the test with its name
    // instead of a null pointer dereferenced later.
    template <class T = QQuickItem> static T *find(QObject *in, const QString &name) {
        // An object with the right name but another type also ends up null here, and is reported
        // as not found. Popups and text areas' owners are looked up with find<QObject> where the
        // type does not matter or is no Item.
        T *found = qobject_cast<T *>(findObject(in, name));
        if (!found) {
            const QString message = QStringLiteral("no %1 found").arg(name);
            // qFail() records the failure but returns normally; the throw is what keeps the caller
            // from going on with a null pointer.
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
            throw std::runtime_error(message.toStdString());
        }
        return found;
    }

    // The same, once a view has made the delegate that holds it (views build delegates on
    // their next layout pass). Bounded by time, not by a count of tries, so a loaded machine
    // gets the same chance; null (with a message) when it never came: check before use.
    static QQuickItem *findSoon(QObject *in, const QString &name) {
        // The search is repeated from the starting object each time, because the delegate may hang
        // under items that did not exist on the previous try.
        const auto lookUp = [&] { return qobject_cast<QQuickItem *>(findObject(in, name)); };
        QQuickItem *found = lookUp();
        // The first look-up comes before the deadline loop, so a delegate that is already there
        // costs no waiting.
        const QDeadlineTimer deadline(10000);
        while (!found && !deadline.hasExpired()) {
            // qWait() runs the event loop, and with it the layout pass that builds the delegate; a
            // plain sleep would hold that pass up.
            QTest::qWait(10);
            found = lookUp();
        }
        if (!found)
            qWarning("%s never appeared", qPrintable(name));
        return found;
    }

    // `at` is in the item's own coordinates, and a negative x means the middle: an item of 100 by
    // 40 is then clicked at (50, 20). The point has to lie inside the window, which is why tests
    // with long pages enlarge the window first.
    void click(QQuickItem *item, QPointF at = {-1, -1}) {
        QVERIFY(item);
        // isVisible() is false as well when an ancestor is hidden, so an item on a hidden page is
        // caught here. A failing QVERIFY leaves click() alone: the failure is recorded, but the
        // calling test runs on.
        QVERIFY2(item->isVisible(), qPrintable(item->objectName()));
        const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, item->mapToScene(local).toPoint());
        // Lets work queued by the click run before the caller looks, so that many tests can
        // compare right after it. Anything that needs the network or a transition still has to be
        // awaited.
        QCoreApplication::processEvents();
    }

    // `opened` turns true once the enter transition has finished, later than `visible`. Tests wait
    // for it before clicking inside a popup, when its items are no longer moving. A null popup
    // counts as neither open nor gone.
    static bool popupOpen(QObject *popup) { return popup && popup->property("opened").toBool(); }
    // Closed and gone: its exit transition has ended and it takes no more input.
    static bool popupGone(QObject *popup) { return popup && !popup->property("visible").toBool(); }

    // Runs the task to its end before returning, so the state it sets up is complete when the next
    // line runs. Being a function of its own, it records a failed task but does not stop the test
    // that called it.
    static void runTaskOk(QCoro::Task<> task) { QVERIFY(runTask(std::move(task)).ok()); }

private Q_SLOTS:
    // The controllers are made once for the whole run. Whatever a test changes in them is still
    // there for the next one unless init() resets it, so a controller with new lasting state needs
    // a line there too.
    void initTestCase() {
        OmbrelUi::setUp();
        ServiceLocator::put(new ThemeController);
        ServiceLocator::put(new LocaleController);
        ServiceLocator::put(new ActivityController);
        ServiceLocator::put(new NewsController);
        ServiceLocator::put(new ConnectionHealthController);
        ServiceLocator::put(new AdsService);
        Navigation::instance()->attach(&m_navigator);
    }
    // Detaches while both Navigation's target and the services still exist, then drops the
    // services.
    void cleanupTestCase() {
        Navigation::instance()->detach(&m_navigator);
        ServiceLocator::reset();
    }

    // The order matters: the fixture needs the address of a running server, the controllers are
    // reset once the new fixture is in place, and the window comes last so that pages open on that
    // state.
    void init() {
        m_server = std::make_unique<TestHttpServer>();
        m_server->setHandler([](const RecordedRequest &) { return CannedReply::json(okReply); });
        m_fixture = std::make_unique<ClientFixture>(m_server->baseUrl());
        m_fixture->storeSessionToken(u"tok"_s);
        m_platform = std::make_unique<FakePlatform>();
        LocaleController::to()->setLocale(u"en"_s);
        ThemeController::to()->setTheme(u"System"_s);
        // The controller outlives the tests, so entries recorded by an earlier one would otherwise
        // stay. invitationIsTheSameInEveryLanguage, for one, expects an empty history from the
        // start.
        ActivityController::to()->reload();
        NewsController::to()->seedFromStatic();
        // A new engine for each test, so values held by QML singletons and contexts do not carry
        // over.
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(420, 860);
        m_window->show();
        // A window that is not exposed renders no frames, and show() waits for one.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() {
        // Taken down in the reverse of the order of use: pages first, as they need both the
        // window's content item and the engine, then window and engine, then the fakes and the
        // fixture, and last the server they talk to.
        qDeleteAll(m_roots);
        m_roots.clear();
        m_window.reset();
        m_engine.reset();
        m_platform.reset();
        m_fixture.reset();
        m_server.reset();
    }

    // ---- Settings tab ----------------------------------------------------------------------

    void pushSwitchFollowsTapsAndIsStored_data() {
        QTest::addColumn<bool>("onTheSwitch");
        // The two rows steer the `tap` helper below: once the touch lands on the row, once on the
        // switch itself. Both must toggle exactly once, so a tap handled by row and switch
        // together would show up as no change.
        QTest::newRow("tap on the row outside the switch") << false;
        QTest::newRow("tap on the switch") << true;
    }
    void pushSwitchFollowsTapsAndIsStored() {
        QFETCH(bool, onTheSwitch);
        m_window->resize(420, 2000); // every row on screen
        QQuickItem *more = show(u"MoreScreen"_s);
        QVERIFY(more);
        auto *row = find(more, u"rowPush"_s);
        auto *toggle = find(more, u"switch"_s);
        QVERIFY(row && toggle);
        QVERIFY(!toggle->property("checked").toBool());

        // The row is hit 40 px from its leading edge at mid-height, away from the switch at the
        // other end.
        const auto tap = [&] {
            if (onTheSwitch)
                click(toggle);
            else
                click(row, QPointF(40, row->height() / 2));
        };
        tap();
        QVERIFY(toggle->property("checked").toBool());
        // The switch moves at once but the value is written later, hence the wait. Comparing with
        // an optional tells a stored false from a key that was never written.
        QTRY_COMPARE(StorageManager::prefs->getBool(u"proxynot"_s), std::optional<bool>(true));
        tap();
        QVERIFY(!toggle->property("checked").toBool());
        QTRY_COMPARE(StorageManager::prefs->getBool(u"proxynot"_s), std::optional<bool>(false));
        // A third tap leaves the stored value at true (on, off, on). With the switch off by
        // default, a page that ignored the store would show false and fail the check that follows.
        tap();

        // The next start reads the stored value.
        QQuickItem *again = show(u"MoreScreen"_s);
        // The first page is still in the window, so the switch is looked up in the new page.
        QVERIFY(find(again, u"switch"_s)->property("checked").toBool());
    }

    void themeControlFollowsController() {
        QQuickItem *more = show(u"MoreScreen"_s);
        // Collects each checked segment instead of asking about one, so comparing with a
        // one-element list also fails when two are checked or none is.
        const auto checkedSegments = [&] {
            QStringList on;
            for (const QString &v : {u"Light"_s, u"Dark"_s, u"System"_s})
                if (find(more, u"theme"_s + v)->property("checked").toBool())
                    on << v;
            return on;
        };
        QCOMPARE(checkedSegments(), QStringList{u"System"_s});
        // First from controller to control, then by a click from control to controller: both
        // directions of the link are covered.
        ThemeController::to()->setTheme(u"Dark"_s);
        QCOMPARE(checkedSegments(), QStringList{u"Dark"_s});
        click(find(more, u"themeLight"_s));
        QCOMPARE(ThemeController::to()->choice(), u"Light"_s);
        QCOMPARE(checkedSegments(), QStringList{u"Light"_s});
        QTRY_COMPARE(StorageManager::prefs->getString(u"selectedThemes"_s),
                     std::optional<QString>(u"Light"_s));
    }

    void languageSheetChecksCurrentAndSwitches() {
        // Set before the page is built, so the page starts out mirrored; the switch to English
        // further down then covers the change on a live page.
        LocaleController::to()->setLocale(u"fa"_s);
        QQuickItem *more = show(u"MoreScreen"_s);
        auto *languageRow = find(more, u"rowLanguage"_s);
        QCOMPARE(find(languageRow, u"trailingText"_s)->property("text").toString(), u"فارسی"_s);
        // Right to left: the trailing language name sits left of the row's text.
        auto *trailing = find(languageRow, u"trailingText"_s);
        QVERIFY(trailing->mapToScene(QPointF(0, 0)).x() < languageRow->width() / 2);

        click(languageRow);
        // Looked up as a plain QObject, because a popup is not a QQuickItem and the default cast
        // would give null.
        QObject *sheet = find<QObject>(more, u"languageSheet"_s);
        QTRY_VERIFY(popupOpen(sheet));
        QStringList checked;
        // Walks the controller's own list, so a language added there without a row named
        // "language_" plus its code fails here.
        for (const QString &code : LocaleController::supportedLocales()) {
            auto *row = find(sheet, u"language_"_s + code);
            QVERIFY2(row, qPrintable(code));
            if (find(row, u"currentMark"_s)->isVisible())
                checked << code;
        }
        QCOMPARE(checked, QStringList{u"fa"_s});

        click(find(sheet, u"language_en"_s));
        QCOMPARE(LocaleController::to()->locale(), u"en"_s);
        QTRY_VERIFY(popupGone(sheet));
        // `trailing` was found before the switch. Reading the same item again shows that the open
        // page is retranslated in place and not rebuilt.
        QCOMPARE(trailing->property("text").toString(), u"English"_s);
        QCOMPARE(find(more, u"rowAbout"_s)->property("text").toString(), u"About Ombrel"_s);
        QTRY_VERIFY(trailing->mapToScene(QPointF(0, 0)).x() > languageRow->width() / 2);
    }

    void rowsOpenTheirPages_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("route");
        QTest::newRow("activity") << u"rowActivity"_s << u"/Activity"_s;
        QTest::newRow("privacy") << u"rowPrivacy"_s << u"/Transparency"_s;
        QTest::newRow("troubleshooting") << u"rowTroubleshooting"_s << u"/Troubleshooting"_s;
        QTest::newRow("feedback") << u"rowFeedback"_s << u"/Feedback"_s;
        QTest::newRow("submit") << u"rowSubmit"_s << u"/SendProxy"_s;
        QTest::newRow("invite") << u"rowInvite"_s << u"/Invite"_s;
        QTest::newRow("about") << u"rowAbout"_s << u"/About"_s;
    }
    void rowsOpenTheirPages() {
        QFETCH(QString, row);
        QFETCH(QString, route);
        m_window->resize(420, 2000); // every row on screen
        QQuickItem *more = show(u"MoreScreen"_s);
        // The fake navigator opens nothing; the test reads the requested route from the signal's
        // first argument. Exactly one request is expected, as a second would push the page twice.
        QSignalSpy pushes(Navigation::instance(), &Navigation::pushRequested);
        click(find(more, row));
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes.first().first().toString(), route);
    }

    // ---- Activity and favourites -----------------------------------------------------------

    void clearAsksFirst_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cleared");
        // Four answers on two screens make eight cases, of which just the two "clear" ones may
        // empty the list.
        for (const QString &screen : {u"ActivityScreen"_s, u"FavoritesScreen"_s}) {
            QTest::addRow("%s cancel", qPrintable(screen)) << screen << u"cancel"_s << false;
            QTest::addRow("%s escape", qPrintable(screen)) << screen << u"escape"_s << false;
            QTest::addRow("%s tap outside", qPrintable(screen)) << screen << u"outside"_s << false;
            QTest::addRow("%s clear", qPrintable(screen)) << screen << u"clear"_s << true;
        }
    }
    void clearAsksFirst() {
        QFETCH(QString, screen);
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        ActivityController *activity = ActivityController::to();
        // Both the history and the favourites get an entry whichever screen is tested, so that the
        // last check can tell that clearing one leaves the other alone.
        runTaskOk(activity->record(u"copy"_s, v2rayLink));
        runTaskOk(activity->toggleFavorite(v2rayLink));
        const bool history = screen == u"ActivityScreen"_s;
        QQuickItem *page = show(screen);
        auto *list = find(page, history ? u"historyList"_s : u"favoritesList"_s);
        auto *empty = find(page, history ? u"historyEmpty"_s : u"favoritesEmpty"_s);
        QCOMPARE(list->property("count").toInt(), 1);
        QVERIFY(!empty->isVisible());

        click(find(page, u"clearAction"_s));
        QObject *dialog = find<QObject>(page, u"clearDialog"_s);
        QTRY_VERIFY(popupOpen(dialog));
        // Escape and the tap at (5, 5) go to the window, not to an item: the point is in the
        // corner, outside the dialog. Clear and cancel are real clicks on the dialog's buttons.
        if (answer == u"escape"_s)
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        else if (answer == u"outside"_s)
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            click(find(dialog, answer == u"clear"_s ? u"clearButton"_s : u"cancelButton"_s));
        QTRY_VERIFY(popupGone(dialog));

        if (cleared) {
            QTRY_COMPARE(list->property("count").toInt(), 0);
            // The view reports its new count on its next layout pass.
            QTRY_VERIFY(empty->isVisible());
            QVERIFY(history ? activity->history().isEmpty() : activity->favorites().isEmpty());
        } else {
            // Gives a clearing that was wrongly queued the chance to run before the test asserts
            // that nothing changed.
            QCoreApplication::processEvents();
            QCOMPARE(list->property("count").toInt(), 1);
            QCOMPARE(activity->history().size(), 1);
            QCOMPARE(activity->favorites(), QStringList{v2rayLink});
        }
        // The other list is never touched.
        QVERIFY(history ? !activity->favorites().isEmpty() : !activity->history().isEmpty());
    }

    void emptyListsStillOfferClear_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("emptyView");
        QTest::addColumn<QString>("title");
        QTest::newRow("history") << u"ActivityScreen"_s << u"historyEmpty"_s << u"No history yet"_s;
        QTest::newRow("favourites") << u"FavoritesScreen"_s << u"favoritesEmpty"_s << u"No favourites"_s;
    }
    // With nothing to clear, the action still opens the dialog, and confirming it must leave the
    // empty view as it was.
    void emptyListsStillOfferClear() {
        QFETCH(QString, screen);
        QFETCH(QString, emptyView);
        QFETCH(QString, title);
        QQuickItem *page = show(screen);
        auto *empty = find(page, emptyView);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->property("title").toString(), title);
        click(find(page, u"clearAction"_s));
        QObject *dialog = find<QObject>(page, u"clearDialog"_s);
        QTRY_VERIFY(popupOpen(dialog));
        click(find(dialog, u"clearButton"_s));
        QTRY_VERIFY(popupGone(dialog));
        QVERIFY(empty->isVisible());
    }

    void heartsFollowFavouritesOnEveryScreen() {
        ActivityController *activity = ActivityController::to();
        runTaskOk(activity->record(u"copy"_s, v2rayLink));
        QQuickItem *history = show(u"ActivityScreen"_s);
        QQuickItem *favourites = show(u"FavoritesScreen"_s);
        QVERIFY(history && favourites);
        // The favourites page is hidden behind; only the history page takes clicks.
        favourites->parentItem()->setVisible(false);
        // This pointer is kept to the end of the test: it must still name the same delegate when
        // the favourite is removed on the other page.
        auto *heart = findSoon(history, u"heartButton"_s);
        QVERIFY(heart);
        QCOMPARE(heart->property("iconName").toString(), u"favorite_border"_s);
        QCOMPARE(heart->property("tip").toString(), u"Add favourite"_s);

        click(heart);
        QTRY_COMPARE(activity->favorites(), QStringList{v2rayLink});
        QCOMPARE(heart->property("iconName").toString(), u"favorite"_s);
        QCOMPARE(heart->property("tip").toString(), u"Remove favourite"_s);
        // The favourites page is hidden at this point, yet its list has to follow, since bindings
        // keep working in invisible items.
        QTRY_COMPARE(find(favourites, u"favoritesList"_s)->property("count").toInt(), 1);

        // Removing it from the favourites tab empties that tab and clears the history's heart.
        history->parentItem()->setVisible(false);
        favourites->parentItem()->setVisible(true);
        QCoreApplication::processEvents();
        QVERIFY(findSoon(favourites, u"tileSubtitle"_s));
        QCOMPARE(find(favourites, u"tileSubtitle"_s)->property("text").toString(), u"Saved favourite"_s);
        click(find(favourites, u"heartButton"_s));
        QTRY_VERIFY(activity->favorites().isEmpty());
        QTRY_VERIFY(find(favourites, u"favoritesEmpty"_s)->isVisible());
        // Read from the history page while that page is hidden, again through its bindings.
        QCOMPARE(heart->property("iconName").toString(), u"favorite_border"_s);
    }

    void tappingARowActsOnItsLink_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("openableSchemes");
        QTest::addColumn<bool>("launched");
        QTest::addColumn<bool>("copied");
        // The kind follows the link, not what came of the tap: a Telegram link that ends up on the
        // clipboard for want of a handler is still recorded as "launch", while the V2Ray link is a
        // "copy".
        QTest::addColumn<QString>("recordedKind");
        QTest::newRow("V2Ray link is copied")
            << v2rayLink << QStringList{u"tg"_s} << false << true << u"copy"_s;
        QTest::newRow("Telegram link is opened")
            << tgLink << QStringList{u"tg"_s} << true << false << u"launch"_s;
        QTest::newRow("Telegram link without Telegram is copied")
            << tgLink << QStringList{} << false << true << u"launch"_s;
    }
    void tappingARowActsOnItsLink() {
        QFETCH(QString, url);
        QFETCH(QStringList, openableSchemes);
        QFETCH(bool, launched);
        QFETCH(bool, copied);
        QFETCH(QString, recordedKind);
        // Sets which schemes the fake launcher claims to open; an empty list stands for a device
        // without Telegram.
        m_platform->launcher->openableSchemes = openableSchemes;
        ActivityController *activity = ActivityController::to();
        // Recorded as "share", a kind no row of the table expects, so the kind checked below can
        // only come from the new entry.
        runTaskOk(activity->record(u"share"_s, url));
        QQuickItem *page = show(u"ActivityScreen"_s);
        auto *title = findSoon(page, u"tileTitle"_s);
        QVERIFY(title);
        // Tap on the text, away from the buttons.
        click(title, QPointF(10, title->height() / 2));
        // The history goes from one entry to two and the newest is first, which is why first() is
        // the tap's own entry.
        QTRY_COMPARE(activity->history().size(), 2);
        QCOMPARE(activity->history().first().kind, recordedKind);
        QCOMPARE(activity->history().first().url, url);
        QTRY_COMPARE(m_platform->launcher->launched.contains(QUrl(url)), launched);
        QTRY_COMPARE(m_platform->clipboard->writes.contains(url), copied);
        // A new entry appears at the top of the open list.
        QTRY_COMPARE(find(page, u"historyList"_s)->property("count").toInt(), 2);
    }

    void copyButtonCopies() {
        // A handler is available, so the link could be opened; the copy button has to write it to
        // the clipboard and leave the launcher alone.
        m_platform->launcher->openableSchemes = {u"tg"_s};
        runTaskOk(ActivityController::to()->toggleFavorite(tgLink));
        QQuickItem *page = show(u"FavoritesScreen"_s);
        click(findSoon(page, u"copyButton"_s));
        QTRY_COMPARE(m_platform->clipboard->writes, QStringList{tgLink});
        QVERIFY(m_platform->launcher->launched.isEmpty());
        QCOMPARE(ActivityController::to()->history().first().kind, u"copy"_s);
    }

    // ---- Messages --------------------------------------------------------------------------

    void messagesAreMarkedReadAfterTheFirstFrame() {
        // The ids are out of order on purpose: of 5, 9 and 7 the stored mark must become 9, the
        // highest, and not the first or the last in the list.
        Static::news = {{5, u"A"_s, u""_s, u""_s}, {9, u"B"_s, u"b"_s, u""_s}, {7, u"C"_s, u""_s, u""_s}};
        NewsController *news = NewsController::to();
        news->seedFromStatic();
        QCOMPARE(news->unread(), 3);
        QQuickItem *page = show(u"MessageScreen"_s);
        QVERIFY(page);
        QTRY_COMPARE(news->unread(), 0);
        QTRY_COMPARE(StorageManager::prefs->getInt(u"lastread"_s), std::optional<qint64>(9));
        QCOMPARE(find(page, u"messageList"_s)->property("count").toInt(), 3);
        QVERIFY(!find(page, u"messagesEmpty"_s)->isVisible());
    }

    void failedPullEmptiesTheListAndKeepsTheMark() {
        Static::news = {{4, u"A"_s, u""_s, u""_s}};
        NewsController *news = NewsController::to();
        news->seedFromStatic();
        m_server->setHandler(
            [](const RecordedRequest &) { return CannedReply::text("text/html", "<p>down</p>", 502); });
        QQuickItem *page = show(u"MessageScreen"_s);
        // Waits until the mark 4 is written before reloading, so the later check shows that the
        // failed reload left it alone and not that it was yet to be written.
        QTRY_COMPARE(StorageManager::prefs->getInt(u"lastread"_s), std::optional<qint64>(4));
        click(find(page, u"refreshAction"_s));
        QTRY_VERIFY(!news->refreshing());
        QCOMPARE(find(page, u"messageList"_s)->property("count").toInt(), 0);
        QTRY_VERIFY(find(page, u"messagesEmpty"_s)->isVisible());
        QCOMPARE(StorageManager::prefs->getInt(u"lastread"_s), std::optional<qint64>(4));
        QCOMPARE(news->unread(), 0);
        // The shared list is emptied together with the view, so seeding from it again would not
        // bring the old messages back.
        QVERIFY(Static::news.isEmpty());
    }

    void pullingTheListDownReloads() {
        Static::news = {{3, u"A"_s, u""_s, u""_s}};
        NewsController *news = NewsController::to();
        news->seedFromStatic();
        // The reply never comes, so a reload that has started stays in progress and can be
        // observed without a race.
        m_server->setHandler([](const RecordedRequest &) { return CannedReply::never(); });
        QQuickItem *page = show(u"MessageScreen"_s);
        auto *list = find(page, u"messageList"_s);
        // A short drag does nothing; one past the threshold starts a reload that the
        // indicator shows until it ends.
        for (const int distance : {30, 200}) {
            // Starts 40 px below the top of the list, halfway across, and leaves room for the long
            // drag to end inside the window.
            QPoint at = list->mapToScene(QPointF(list->width() / 2, 40)).toPoint();
            QTest::mousePress(m_window.get(), Qt::LeftButton, {}, at);
            // Moves in steps of 10 px, 3 for the short drag and 20 for the long one, as a list
            // takes a series of moves for a drag where a single jump would not be the same
            // gesture.
            for (int moved = 0; moved < distance; moved += 10) {
                at.ry() += 10;
                QTest::mouseMove(m_window.get(), at, 16);
            }
            QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, at, 16);
            QCoreApplication::processEvents();
            // The 100 merely tells the two distances apart: 30 must not reload, 200 must. The
            // page's own threshold lies somewhere between them.
            QCOMPARE(news->refreshing(), distance > 100);
        }
        QTRY_VERIFY(find(page, u"pullIndicator"_s)->isVisible());
        // One request in all, which also shows that neither opening the page nor the short drag
        // sent one.
        QTRY_COMPARE(m_server->requests.size(), 1);
    }

    void messageCardsOpenOnlyWebAndTelegramLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("openRow");
        QTest::newRow("https link") << u"https://example.org/news/1"_s << true << true;
        QTest::newRow("telegram link") << u"tg://resolve?domain=ombrel"_s << true << true;
        QTest::newRow("file link") << u"file:///etc/passwd"_s << false << true;
        QTest::newRow("no link") << u""_s << false << false;
    }
    void messageCardsOpenOnlyWebAndTelegramLinks() {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        QFETCH(bool, openRow);
        // "file" is openable here, so when the file link is not launched it is the application's
        // own check that held it back, not the launcher.
        m_platform->launcher->openableSchemes = {u"https"_s, u"tg"_s, u"file"_s};
        Static::news = {{1, u"Title"_s, u"Body"_s, link}};
        NewsController::to()->seedFromStatic();
        QQuickItem *page = show(u"MessageScreen"_s);
        QQuickItem *row = findSoon(page, u"openRow"_s);
        QVERIFY(row);
        QCOMPARE(row->isVisible(), openRow);
        // Clicks the title and not the open row: without a link that row is hidden, and click()
        // refuses hidden items.
        click(findSoon(page, u"messageTitle"_s));
        // Expecting zero launches would pass at once in the comparison below, so pending events
        // are run first to let an unwanted launch show itself.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QTRY_COMPARE(m_platform->launcher->launched.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(m_platform->launcher->launched.first(), QUrl(link));
    }

    // ---- Submit a proxy and feedback -------------------------------------------------------

    void linkFieldIsDecoratedWhileTyping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("sendEnabled");
        QTest::newRow("empty") << u""_s << u""_s << u""_s << false;
        // Spaces alone count as nothing typed: no icon and no error text, but sending stays off.
        QTest::newRow("blank") << u"   "_s << u""_s << u""_s << false;
        QTest::newRow("valid") << tgLink << u"check_circle"_s << u"Valid proxy link"_s << true;
        // The port is above 65535, the highest there is, while the rest has the form of a proxy
        // link. It must be marked as wrong, unlike an empty field, which is left unmarked.
        QTest::newRow("port out of range")
            << u"tg://proxy?server=1.2.3.4&port=70000&secret=0123456789"_s << u"error_outline"_s
            << u"This doesn't look like a valid proxy link"_s << false;
    }
    void linkFieldIsDecoratedWhileTyping() {
        QFETCH(QString, text);
        QFETCH(QString, icon);
        QFETCH(QString, note);
        QFETCH(bool, sendEnabled);
        QQuickItem *page = show(u"SendProxyScreen"_s);
        auto *field = find(page, u"linkField"_s);
        // Writes the property instead of sending key presses. Bindings on the text react just the
        // same, so the icon, the note and the button can be checked right away.
        QQmlProperty::write(find<QObject>(field, u"textArea"_s), u"text"_s, text);
        auto *trailing = find(field, u"trailingIcon"_s);
        QCOMPARE(trailing->isVisible(), !icon.isEmpty());
        if (!icon.isEmpty())
            QCOMPARE(trailing->property("name").toString(), icon);
        auto *stateText = find(page, u"linkStateText"_s);
        QCOMPARE(stateText->isVisible(), !note.isEmpty());
        if (!note.isEmpty()) {
            QCOMPARE(stateText->property("text").toString(), note);
            // The light theme's good and bad status colours read below 4.5:1 as text on the
            // page; the text takes the theme's inks for them.
            const QColor expected = icon == u"check_circle"_s ? QColor(0xFF4F6B17) : QColor(0xFFB3261E);
            QCOMPARE(stateText->property("color").value<QColor>(), expected);
        }
        QCOMPARE(find(page, u"sendButton"_s)->isEnabled(), sendEnabled);
    }

    void formSendOutcome_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("dialogText");
        QTest::newRow("proxy accepted")
            << u"SendProxyScreen"_s << true << u"Thanks! Your proxy was submitted."_s;
        QTest::newRow("proxy refused")
            << u"SendProxyScreen"_s << false << u"Something went wrong. Please try again."_s;
        QTest::newRow("feedback sent")
            << u"FeedbackScreen"_s << true << u"Thanks for helping us make Ombrel better!"_s;
        QTest::newRow("feedback failed")
            << u"FeedbackScreen"_s << false << u"Something went wrong. Please try again."_s;
    }
    void formSendOutcome() {
        QFETCH(QString, screen);
        QFETCH(bool, success);
        QFETCH(QString, dialogText);
        // The same handler serves both outcomes, and the request is answered in either case: a
        // failure here is the service saying no, not a lost connection.
        m_server->setHandler(
            [&](const RecordedRequest &) { return CannedReply::json(success ? okReply : refusedReply); });
        QQuickItem *page = show(screen);
        const bool submit = screen == u"SendProxyScreen"_s;
        QObject *form = page->property("form").value<QObject *>();
        // What the user typed, with stray spaces around it.
        const QString main = submit ? tgLink : u"The list loads quickly now"_s;
        QQmlProperty::write(
            find<QObject>(find(page, submit ? u"linkField"_s : u"messageField"_s), u"textArea"_s), u"text"_s,
            u" "_s + main + u" "_s);
        QQmlProperty::write(find<QObject>(page, submit ? u"emailField"_s : u"contactField"_s), u"text"_s,
                            u" me@example.com "_s);
        auto *send = find(page, u"sendButton"_s);
        QVERIFY(send->isEnabled());
        // Connected by signal name, since the form is known here only as a QObject taken from the
        // page's property.
        QSignalSpy sending(form, SIGNAL(sendingChanged()));
        click(send);
        QTRY_VERIFY(!form->property("sending").toBool());
        QVERIFY(sending.size() >= 2); // on, then off: the progress dialog was shown and closed
        QObject *dialog = find<QObject>(page, u"resultDialog"_s);
        QTRY_VERIFY(popupOpen(dialog));
        QVERIFY(!popupOpen(find<QObject>(page, u"sendingDialog"_s)));
        QCOMPARE(find(dialog, u"outcomeText"_s)->property("text").toString(), dialogText);

        // One click makes one request, and a refusal is not retried behind the user's back.
        QCOMPARE(m_server->requests.size(), 1);
        const RecordedRequest &r = m_server->requests.first();
        // The address was entered with a space on either side; the service must get it without
        // them.
        QCOMPARE(r.field(u"email"_s), u"me@example.com"_s);
        if (!submit)
            QCOMPARE(r.field(u"feed"_s), main);

        const QString fieldText =
            find<QObject>(find(page, submit ? u"linkField"_s : u"messageField"_s), u"textArea"_s)
                ->property("text")
                .toString();
        const QString contactText =
            find<QObject>(page, submit ? u"emailField"_s : u"contactField"_s)->property("text").toString();
        // After a success the fields are empty, which turns the send button off again. After a
        // failure the user's text is kept, so that it can be sent once more.
        if (success) {
            QCOMPARE(fieldText, QString());
            QCOMPARE(contactText, QString());
            QVERIFY(!send->isEnabled());
        } else {
            // Trimmed before comparing, so the test accepts the kept text with or without the
            // spaces that were typed around it.
            QCOMPARE(fieldText.trimmed(), main);
            QCOMPARE(contactText.trimmed(), u"me@example.com"_s);
            QVERIFY(send->isEnabled());
        }
        click(find(dialog, u"okButton"_s));
        QTRY_VERIFY(popupGone(dialog));
    }

    void feedbackNeedsEightCharacters_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("enabled");
        // The limit applies to the trimmed text: this message has 12 characters as typed but 7
        // without the white space. Ten blanks likewise count as none.
        QTest::newRow("seven with spaces around") << u"   1234567 \n"_s << false;
        QTest::newRow("eight") << u"12345678"_s << true;
        QTest::newRow("blank") << u"          "_s << false;
    }
    void feedbackNeedsEightCharacters() {
        QFETCH(QString, message);
        QFETCH(bool, enabled);
        QQuickItem *page = show(u"FeedbackScreen"_s);
        QQmlProperty::write(find<QObject>(find(page, u"messageField"_s), u"textArea"_s), u"text"_s, message);
        auto *send = find(page, u"sendButton"_s);
        QCOMPARE(send->isEnabled(), enabled);
        // Clicked even when disabled; the button is visible, so click() goes through, and the form
        // must not start sending.
        click(send);
        // Read straight after the click, while the request is still under way. Waiting here could
        // miss the sending state, as the answer ends it.
        QCOMPARE(page->property("form").value<QObject *>()->property("sending").toBool(), enabled);
        QTRY_COMPARE(m_server->requests.size(), enabled ? 1 : 0);
    }

    // ---- Troubleshooting, about, invite ----------------------------------------------------

    void serviceCheckRunsOnlyWhenAsked() {
        // Captured by reference, so flipping it later changes the server's behaviour without a new
        // handler: silent at first, then a 404 with an empty body.
        bool answer = false;
        m_server->setHandler([&](const RecordedRequest &) {
            return answer ? CannedReply::text("text/html", "", 404) : CannedReply::never();
        });
        QQuickItem *page = show(u"TroubleshootingScreen"_s);
        auto *status = find(page, u"statusLine"_s);
        auto *run = find(page, u"runCheckButton"_s);
        QCOMPARE(status->property("text").toString(), u"Verify that the profile service is reachable."_s);
        // Leaves time for a check that started by itself to reach the server before the list of
        // requests is found empty.
        QTest::qWait(50);
        QVERIFY(m_server->requests.isEmpty());

        click(run);
        QCOMPARE(status->property("text").toString(), u"Checking…"_s);
        QVERIFY(!run->isEnabled());
        QTRY_VERIFY(!m_server->requests.isEmpty());
        // The silent server lets the probe run out; any answer counts as reachable.
        QTRY_VERIFY_WITH_TIMEOUT(run->isEnabled(), 20000);
        QCOMPARE(status->property("text").toString(),
                 u"Service unreachable. Check your internet and try again."_s);
        answer = true;
        click(run);
        QTRY_VERIFY(run->isEnabled());
        // Only the fixed beginning of the line is compared; what follows the dot is left open.
        QVERIFY2(status->property("text").toString().startsWith(u"Service reachable · "_s),
                 qPrintable(status->property("text").toString()));
    }

    void faqTilesFoldIndependently() {
        QQuickItem *page = show(u"TroubleshootingScreen"_s);
        auto *first = find(page, u"faq1"_s);
        auto *second = find(page, u"faq2"_s);
        QVERIFY(!find(first, u"answer"_s)->isVisible());
        click(first);
        click(second);
        QVERIFY(find(first, u"answer"_s)->isVisible());
        QVERIFY(find(second, u"answer"_s)->isVisible());
        // A point near the top corner and not the middle: with the answer shown, the middle of the
        // tile may fall on the answer instead of the question.
        click(first, QPointF(20, 20));
        QVERIFY(!find(first, u"answer"_s)->isVisible());
        QVERIFY(find(second, u"answer"_s)->isVisible());
    }

    void outboundCardsOpenTheBuildLinks_data() {
        // The expected links come from BuildSettings, so the table holds for a build that is
        // configured with other addresses.
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("link");
        QTest::newRow("about: channel")
            << u"AboutScreen"_s << u"channelCard"_s << BuildSettings::channelUrl();
        QTest::newRow("invite: channel")
            << u"InviteFriend"_s << u"telegramCard"_s << BuildSettings::channelUrl();
        QTest::newRow("privacy policy")
            << u"TransparencyScreen"_s << u"policyCard"_s << BuildSettings::privacyUrl();
        QTest::newRow("telegram help")
            << u"TroubleshootingScreen"_s << u"telegramHelp"_s << BuildSettings::telegramFaqUrl();
    }
    void outboundCardsOpenTheBuildLinks() {
        QFETCH(QString, screen);
        QFETCH(QString, card);
        QFETCH(QString, link);
        // Tall enough to bring the lower cards into the window, where a click can reach them.
        m_window->resize(420, 2000);
        QQuickItem *page = show(screen);
        click(find(page, card));
        // Without a handler nothing is opened and nothing is shown.
        QTRY_COMPARE(m_platform->launcher->canLaunchCalls.size(), 1);
        QVERIFY(m_platform->launcher->launched.isEmpty());
        m_platform->launcher->openableSchemes = {u"https"_s, u"http"_s};
        click(find(page, card));
        QTRY_COMPARE(m_platform->launcher->launched, QList<QUrl>{QUrl(link)});
    }

    void aboutShowsTheVersionOnceRead() {
        QQuickItem *page = show(u"AboutScreen"_s);
        auto *line = find(page, u"versionLine"_s);
        // The version is read after the page has opened and the line stays hidden until then,
        // hence the wait before its text is compared.
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->property("text").toString(), u"Version "_s + BuildSettings::appVersion());
    }

    void invitationIsTheSameInEveryLanguage_data() {
        QTest::addColumn<QString>("locale");
        for (const QString &code : LocaleController::supportedLocales())
            QTest::newRow(qPrintable(code)) << code;
    }
    // The message is fixed English text whatever the locale, with the channel link after it; the
    // language is set before the page is built.
    void invitationIsTheSameInEveryLanguage() {
        QFETCH(QString, locale);
        LocaleController::to()->setLocale(locale);
        QQuickItem *page = show(u"InviteFriend"_s);
        click(find(page, u"shareButton"_s));
        // No share sheet is listening here, so the platform's facility receives the text.
        QCOMPARE(m_platform->share->shared.size(), 1);
        const QString text = m_platform->share->shared.first();
        QCOMPARE(text,
                 u"🚀 I've been using Ombrel for a fast, private Telegram connection — thought you'd like "
                 "it too!\n\nGet it here:\n"_s +
                     BuildSettings::channelUrl());
        // Follows from the comparison above, but states the rule by itself: the link is the last
        // thing in the text, on a line of its own.
        QVERIFY(text.endsWith(u"\n"_s + BuildSettings::channelUrl()));
        // Sharing an invitation is not a profile action.
        QVERIFY(ActivityController::to()->history().isEmpty());
    }

    // ---- Against the local catalogue service -----------------------------------------------

    // The shell with the settings tab in place, switched to Persian and to Dark from there;
    // then a proxy and feedback sent through their pages and found stored by the service.
    void settingsAgainstTheCatalogueService() {
        // Stands in for m_server, which keeps running but gets no requests once the fixture points
        // to this service.
        catalogue_service::CatalogueServer service;
        QVERIFY(service.start(0));
        QVERIFY(service.loadDemoSeed());
        // Has to be destroyed first. Assigning the new one directly would build it before the old
        // one ends, and that end would then wipe the run-time state the new fixture had just set
        // up.
        m_fixture.reset(); // its end resets the run-time state
        m_fixture = std::make_unique<ClientFixture>(service.baseUrl());
        // Registers the device with the service before anything is sent. The same id is stored as
        // the device key, and the feedback row at the end is matched against it.
        const auto token =
            runTask(httpConnection::con()->sendUserInfo(u"device-settings"_s, u"name: Debian \n"_s));
        QVERIFY2(token.ok(), qPrintable(token.errorText()));
        m_fixture->storeDeviceKey(u"device-settings"_s);
        // A known starting point: from Light the later switch to Dark must change the page colour,
        // which "System" would not guarantee.
        ThemeController::to()->setTheme(u"Light"_s);

        // The tabs as the shell will hold them (an expression, so it replaces the placeholders).
        QQuickItem *shell =
            show(u"OmbrelShell"_s,
                 u"pageComponents: [blankPage, blankPage, favoritesPage, messagesPage, morePage]\n"
                 "Component { id: blankPage; Item {} }\n"
                 "Component { id: favoritesPage; FavoritesScreen {} }\n"
                 "Component { id: messagesPage; MessageScreen {} }\n"
                 "Component { id: morePage; MoreScreen {} }\n"_s);
        QVERIFY(shell);
        click(find(shell, u"tab4"_s));
        QTRY_COMPARE(shell->property("currentIndex").toInt(), 4);
        QVariant page;
        // page() is a QML function, so it is called by name and passes its argument and result as
        // QVariant. Index 4 is the fifth entry of pageComponents, the settings page.
        QMetaObject::invokeMethod(shell, "page", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, 4));
        auto *settings = page.value<QQuickItem *>();
        QVERIFY(settings);

        // Persian through the language sheet: the whole shell turns right to left.
        const qreal firstTabX = find(shell, u"tab0"_s)->mapToScene(QPointF(0, 0)).x();
        click(find(settings, u"rowLanguage"_s));
        QObject *sheet = find<QObject>(settings, u"languageSheet"_s);
        QTRY_VERIFY(popupOpen(sheet));
        click(find(sheet, u"language_fa"_s));
        QTRY_VERIFY(popupGone(sheet));
        QVERIFY(LocaleController::to()->isRtl());
        // Left to right, the first tab is at the left edge; mirrored, it must move right of where
        // it was and, as the next check says, right of the last tab.
        QTRY_VERIFY(find(shell, u"tab0"_s)->mapToScene(QPointF(0, 0)).x() > firstTabX);
        QVERIFY(find(shell, u"tab0"_s)->mapToScene(QPointF(0, 0)).x() >
                find(shell, u"tab4"_s)->mapToScene(QPointF(0, 0)).x());
        auto *trailing = find(find(settings, u"rowLanguage"_s), u"trailingText"_s);
        QCOMPARE(trailing->property("text").toString(), u"فارسی"_s);
        QVERIFY(trailing->mapToScene(QPointF(0, 0)).x() < settings->width() / 2);
        QTRY_COMPARE(StorageManager::prefs->getString(u"app_locale"_s), std::optional<QString>(u"fa"_s));

        // Dark from the theme control.
        const auto pageColour = [shell] {
            // Theme is a QML name with no C++ handle here, so it is evaluated in the shell's own
            // context. A new expression for each call gives the colour of that moment.
            QQmlExpression expr(qmlContext(shell), shell, u"Theme.pageBackground"_s);
            return expr.evaluate().value<QColor>();
        };
        // Has to be read before the click, as there is no way back to the light colour afterwards.
        const QColor lightPage = pageColour();
        click(find(settings, u"themeDark"_s));
        QCOMPARE(ThemeController::to()->mode(), ThemeController::Mode::Dark);
        QVERIFY(pageColour() != lightPage);
        QTRY_COMPARE(StorageManager::prefs->getString(u"selectedThemes"_s),
                     std::optional<QString>(u"Dark"_s));

        // A proxy, then feedback, through their pages.
        QQuickItem *submit = show(u"SendProxyScreen"_s);
        // This page opens over the shell in the same window, and the shell stays underneath;
        // look-ups therefore start from `submit`.
        QQmlProperty::write(find<QObject>(find(submit, u"linkField"_s), u"textArea"_s), u"text"_s,
                            u"tg://proxy?server=proxy.example.org&port=8443&secret=ee0123456789abcdef"_s);
        QQmlProperty::write(find<QObject>(submit, u"telegramIdField"_s), u"text"_s, u"@me"_s);
        click(find(submit, u"sendButton"_s));
        QTRY_VERIFY(popupOpen(find<QObject>(submit, u"resultDialog"_s)));
        // The application is in Persian by now, so the expected text is taken from the controller
        // instead of being written out in English.
        QCOMPARE(
            find(find<QObject>(submit, u"resultDialog"_s), u"outcomeText"_s)->property("text").toString(),
            LocaleController::to()->text(u"proxy.success"_s));
        // The result dialog opens after the service has answered, so the row is stored by then. It
        // is the last one, whatever the demo data put in before it.
        const QJsonObject submitted = service.storedRows(u"submissions"_s)->last().toObject();
        // The page took one link, and the service holds its parts in separate fields, the port as
        // text.
        QCOMPARE(submitted.value(u"address"_s).toString(), u"proxy.example.org"_s);
        QCOMPARE(submitted.value(u"port"_s).toString(), u"8443"_s);
        QCOMPARE(submitted.value(u"secret"_s).toString(), u"ee0123456789abcdef"_s);
        QCOMPARE(submitted.value(u"telegram_id"_s).toString(), u"@me"_s);

        click(find(find<QObject>(submit, u"resultDialog"_s), u"okButton"_s));
        // Waits for the dialog to be gone, as it shares the window with the next page and could
        // take the clicks meant for it.
        QTRY_VERIFY(popupGone(find<QObject>(submit, u"resultDialog"_s)));

        QQuickItem *feedback = show(u"FeedbackScreen"_s);
        QQmlProperty::write(find<QObject>(find(feedback, u"messageField"_s), u"textArea"_s), u"text"_s,
                            u"  سرورها سریع هستند، ممنون  "_s);
        click(find(feedback, u"sendButton"_s));
        QTRY_VERIFY(popupOpen(find<QObject>(feedback, u"resultDialog"_s)));
        // The message went in with two spaces on each side and must be stored without them, the
        // Persian letters unchanged.
        const QJsonObject sent = service.storedRows(u"feedback"_s)->last().toObject();
        QCOMPARE(sent.value(u"feed"_s).toString(), u"سرورها سریع هستند، ممنون"_s);
        // The row carries the reference that deviceRef() makes from the id, so the expected value
        // is worked out by the same function.
        QCOMPARE(sent.value(u"device"_s).toString(),
                 catalogue_service::CatalogueServer::deviceRef(u"device-settings"_s));
    }
};

// Supplies main() and runs the private slots. The class is declared in a .cpp file, so the moc
// output has to be included below it; without that include its meta-object would be undefined.
QTEST_MAIN(TestSettingsScreens)
#include "tst_e2e_settings.moc"

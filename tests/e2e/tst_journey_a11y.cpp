// What a screen reader meets: the accessibility tree (QAccessible) of every screen — the
// Servers and Xray tabs, Favourites, Messages, Settings and each page it opens, and the
// sheets, menus and dialogs over them — in English and in Persian. Every interactive item
// (button, check box, radio, tab, list item, menu item, text field, slider…) has a role and
// a name, the name is in the interface's language, and no control that takes the keyboard
// focus is missing from the tree.
#include "fake_platform.h"
#include "i18n/app_translations.h"
#include "journey.h"
#include "ui_setup.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

namespace {

bool interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Dial:
        return true;
    default:
        return false;
    }
}

// Where an item sits, by the object names on its way up, for the failure message.
QString pathOf(QObject *object) {
    QStringList names;
    for (auto *item = qobject_cast<QQuickItem *>(object); item; item = item->parentItem())
        if (!item->objectName().isEmpty())
            names.prepend(item->objectName());
    QString what = QString::fromLatin1(object ? object->metaObject()->className() : "?");
    what = what.section(QLatin1Char('_'), 0, 0);
    return names.join(QLatin1Char('/')) + QStringLiteral(" (") + what + QLatin1Char(')');
}

// The English texts that read differently in Persian: such a name in the Persian interface
// was never translated (raw values such as "Light" included).
QSet<QString> englishOnlyTexts() {
    QSet<QString> out;
    for (const QString &key : AppTranslations::keysOf(QStringLiteral("en"))) {
        const QString en = AppTranslations::textIn(QStringLiteral("en"), key);
        if (en.contains(QLatin1Char('@')))
            continue;
        if (en != AppTranslations::textIn(QStringLiteral("fa"), key))
            out.insert(en);
    }
    for (const char *raw : {"Light", "Dark", "System"})
        out.insert(QString::fromLatin1(raw));
    return out;
}

struct Walk {
    QStringList faults;
    QSet<QObject *> seen; // objects with an interface in the tree
    int interactiveCount = 0;
};

void walkTree(QAccessibleInterface *iface, const QSet<QString> &untranslated, Walk &walk, int depth = 0) {
    if (!iface || !iface->isValid() || depth > 200)
        return;
    if (iface->state().invisible)
        return;
    if (QObject *object = iface->object())
        walk.seen.insert(object);
    const QAccessible::Role role = iface->role();
    if (interactive(role)) {
        ++walk.interactiveCount;
        const QString name = iface->text(QAccessible::Name).trimmed();
        const QString where = pathOf(iface->object());
        if (name.isEmpty())
            walk.faults << QStringLiteral("no name: %1, role %2").arg(where).arg(int(role), 0, 16);
        else if (untranslated.contains(name))
            walk.faults << QStringLiteral("English name \"%1\": %2").arg(name, where);
    }
    for (int i = 0; i < iface->childCount(); ++i)
        walkTree(iface->child(i), untranslated, walk, depth + 1);
}

// Controls the keyboard reaches must be in the tree with an interactive role.
void walkFocusable(QQuickItem *item, Walk &walk) {
    if (!item->isVisible())
        return;
    if (item->activeFocusOnTab() && item->isEnabled()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
        if (!iface || !walk.seen.contains(item) || !interactive(iface->role()))
            walk.faults << QStringLiteral("focusable without an interactive role: %1, role %2")
                               .arg(pathOf(item))
                               .arg(iface ? int(iface->role()) : -1, 0, 16);
    }
    for (QQuickItem *child : item->childItems())
        walkFocusable(child, walk);
}

// Fails the running test with every fault of the screen shown now.
bool screenNamed(const JourneyApp &app, const QString &screen, const QSet<QString> &untranslated) {
    // A screen reader that starts now: controls made since the last walk make their
    // accessible objects (without a platform bridge nothing else activates them).
    QAccessible::setActive(true);
    Walk walk;
    walkTree(QAccessible::queryAccessibleInterface(app.window()), untranslated, walk);
    walkFocusable(app.window()->contentItem(), walk);
    if (walk.interactiveCount == 0)
        walk.faults << QStringLiteral("no interactive item at all");
    walk.faults.removeDuplicates();
    if (walk.faults.isEmpty())
        return true;
    qWarning().noquote() << screen << ":\n  " + walk.faults.join(QStringLiteral("\n  "));
    return false;
}

QQuickItem *shown(const JourneyApp &app, const QString &name) {
    for (QQuickItem *item : app.findAll(name))
        if (app.drawn(item))
            return item;
    return nullptr;
}

QQuickItem *waitShown(const JourneyApp &app, const QString &name, int timeoutMs = 8000) {
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = shown(app, name)) != nullptr; }, timeoutMs))
        qWarning("%s never shown", qPrintable(name));
    return item;
}

QQuickItem *rootOf(const JourneyApp &app) {
    QQuickItem *content = app.window()->contentItem();
    return content->parentItem() ? content->parentItem() : content;
}

QObject *openPopup(const JourneyApp &app, const QString &name) {
    QList<QObject *> all;
    all += objectsNamed(rootOf(app), name);
    for (QObject *object : all)
        if (object->inherits("QQuickPopup") && object->property("opened").toBool())
            return object;
    return nullptr;
}

QObject *waitOpen(const JourneyApp &app, const QString &name) {
    QObject *popup = nullptr;
    return QTest::qWaitFor([&] { return (popup = openPopup(app, name)) != nullptr; }, 3000) ? popup : nullptr;
}

bool noPopupOpen(const JourneyApp &app, const QString &name) {
    return !openPopup(app, name);
}

// Gives the input (a click, a key) again while a re-sorting list or a closing layer swallowed
// it, up to three times: the popup of this name that opened, else null.
template <typename Input> QObject *openBy(const JourneyApp &app, const QString &name, Input input) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        QTest::qWait(250);
        input();
        if (QObject *popup = waitOpen(app, name))
            return popup;
    }
    return nullptr;
}

// Scrolls a flickable by the wheel until an item of this name is drawn inside its viewport
// (below the viewport's edge an item is still inside the window, under the navigation bar).
QQuickItem *scrollToShown(const JourneyApp &app, const QString &flickable, const QString &name) {
    for (int notch = 0; notch < 40; ++notch) {
        QQuickItem *view = shown(app, flickable);
        if (!view)
            view = app.find(flickable);
        for (QQuickItem *item : app.findAll(name))
            if (app.drawn(item) && (!view || JourneyApp::inside(item, view)))
                return item;
        if (view)
            app.wheel(view, 1);
        QTest::qWait(60);
    }
    return shown(app, name);
}

} // namespace

class TestJourneyA11y : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

private Q_SLOTS:
    void initTestCase() {
        // As when a screen reader is running: controls make their accessible objects.
        QAccessible::setActive(true);
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    void everyScreenNamed_data() {
        QTest::addColumn<JourneyState>("state");
        for (const JourneyState &s : {JourneyState::installedLight(), JourneyState::persian()})
            QTest::newRow(qPrintable(s.name)) << s;
    }
    void everyScreenNamed() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        const QSet<QString> untranslated =
            state.locale == QLatin1String("fa") ? englishOnlyTexts() : QSet<QString>();
        bool ok = true;
        const auto check = [&](const QString &screen) { ok = screenNamed(app, screen, untranslated) && ok; };

        // Servers, both lists, with cards drawn; a QR code, a card's menu and the sort menu.
        QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 15000));
        check(QStringLiteral("servers, my list"));
        app.click(waitShown(app, QStringLiteral("segment_our")));
        QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 15000));
        check(QStringLiteral("servers, community list"));
        QVERIFY(openBy(app, QStringLiteral("qrDialog"), [&] {
            app.click(scrollToShown(app, QStringLiteral("proxyList"), QStringLiteral("qrButton")));
        }));
        check(QStringLiteral("QR dialog"));
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(noPopupOpen(app, QStringLiteral("qrDialog")));
        QQuickItem *heart = scrollToShown(app, QStringLiteral("proxyList"), QStringLiteral("favoriteHeart"));
        QVERIFY(heart);
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (!heart->property("favorite").toBool())
                    app.click(heart);
                return heart->property("favorite").toBool();
            },
            5000));

        QVERIFY(openBy(app, QStringLiteral("cardContextMenu"), [&] {
            QQuickItem *card = scrollToShown(app, QStringLiteral("proxyList"), QStringLiteral("proxyCard"));
            if (card)
                app.rightClick(card, QPointF(card->width() - 12, card->height() / 2));
        }));
        check(QStringLiteral("card menu"));
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(noPopupOpen(app, QStringLiteral("cardContextMenu")));
        QVERIFY(openBy(app, QStringLiteral("sortMenu"),
                       [&] { app.click(waitShown(app, QStringLiteral("sortMenuButton"))); }));
        check(QStringLiteral("sort menu"));
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(noPopupOpen(app, QStringLiteral("sortMenu")));

        // Xray.
        app.click(app.waitFor(QStringLiteral("tab1")));
        QVERIFY(app.waitFor(QStringLiteral("v2rayCard"), 15000));
        check(QStringLiteral("xray"));

        // Favourites with the one added above, and its clear dialog.
        app.click(app.waitFor(QStringLiteral("tab2")));
        QVERIFY(waitShown(app, QStringLiteral("activityTile")));
        check(QStringLiteral("favourites"));
        QObject *clear = openBy(app, QStringLiteral("clearDialog"),
                                [&] { app.click(waitShown(app, QStringLiteral("clearAction"))); });
        QVERIFY(clear);
        check(QStringLiteral("clear dialog"));
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(noPopupOpen(app, QStringLiteral("clearDialog")));
        // Leave the favourites empty, as the other journeys expect them.
        clear = openBy(app, QStringLiteral("clearDialog"),
                       [&] { app.click(waitShown(app, QStringLiteral("clearAction"))); });
        QVERIFY(clear);
        QList<QObject *> buttons;
        buttons += objectsNamed(clear, QStringLiteral("clearButton"));
        QVERIFY(!buttons.isEmpty());
        app.click(qobject_cast<QQuickItem *>(buttons.first()));
        QTRY_VERIFY(noPopupOpen(app, QStringLiteral("clearDialog")));

        // Messages.
        app.click(app.waitFor(QStringLiteral("tab3")));
        QTest::qWait(300);
        check(QStringLiteral("messages"));

        // Settings, its sheets and every page it opens.
        app.click(app.waitFor(QStringLiteral("tab4")));
        QVERIFY(waitShown(app, QStringLiteral("rowLanguage")));
        check(QStringLiteral("settings"));
        QVERIFY(openBy(app, QStringLiteral("languageSheet"),
                       [&] { app.click(waitShown(app, QStringLiteral("rowLanguage"))); }));
        check(QStringLiteral("language sheet"));
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(noPopupOpen(app, QStringLiteral("languageSheet")));
        QVERIFY(openBy(app, QStringLiteral("shortcutsSheet"), [&] { app.key(Qt::Key_F1); }));
        check(QStringLiteral("shortcuts sheet"));
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(noPopupOpen(app, QStringLiteral("shortcutsSheet")));

        for (const char *row : {"rowActivity", "rowPrivacy", "rowTroubleshooting", "rowFeedback", "rowSubmit",
                                "rowInvite", "rowAbout"}) {
            const auto onPage = [&] {
                return !app.settledOn(QStringLiteral("shell")) &&
                       !app.find(QStringLiteral("router"))->property("busy").toBool();
            };
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             if (app.settledOn(QStringLiteral("shell")))
                                 app.click(scrollToShown(app, QStringLiteral("moreFlickable"),
                                                         QString::fromLatin1(row)));
                             return QTest::qWaitFor(onPage, 1500);
                         },
                         8000),
                     row);
            QTest::qWait(200);
            check(QString::fromLatin1(row));
            if (QLatin1String(row) == QLatin1String("rowInvite")) {
                QVERIFY(openBy(app, QStringLiteral("shareSheet"),
                               [&] { app.click(waitShown(app, QStringLiteral("shareButton"))); }));
                check(QStringLiteral("share sheet"));
                app.key(Qt::Key_Escape);
                QTRY_VERIFY(noPopupOpen(app, QStringLiteral("shareSheet")));
            }
            // Back by the app bar's button: Escape would stay in a focused text field.
            QVERIFY2(
                QTest::qWaitFor(
                    [&] {
                        if (QQuickItem *back = shown(app, QStringLiteral("backButton")))
                            app.click(back);
                        return QTest::qWaitFor([&] { return app.settledOn(QStringLiteral("shell")); }, 1500);
                    },
                    8000),
                qPrintable(QStringLiteral("no way back from ") + QLatin1String(row) + QStringLiteral(" to ") +
                           app.find(QStringLiteral("router"))
                               ->property("currentItem")
                               .value<QObject *>()
                               ->objectName()));
        }
        QVERIFY2(ok, "interactive items without a role or a name in the interface's language (see above)");
    }
};

QTEST_MAIN(TestJourneyA11y)
#include "tst_journey_a11y.moc"

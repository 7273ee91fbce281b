// Sheets and dialogs, opened by a click, closed (a button, Escape, a tap on the dim) and
// opened again in the same run: each time the panel lies inside the window, a choice in it
// takes a click and takes effect, Escape closes only the top layer, and no dim stays. Also
// the keys that leave: Ctrl+Q closes the window, Escape the in-app link page; and the "Copied"
// snack bar, which a click of either button takes away.
#include "fake_platform.h"
#include "i18n/app_translations.h"
#include "journey.h"
#include "ui_setup.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

namespace {

// Names repeat across pages (the favourites tab and the history page both have a
// "clearDialog"): whether any popup of this name is visible.
bool anyPopupVisible(const JourneyApp &app, const QString &name) {
    for (QObject *object : app.findAllObjects(name))
        if (object->inherits("QQuickPopup") && object->property("visible").toBool())
            return true;
    return false;
}

// The item of this name that is drawn whole, else null.
QQuickItem *shownItem(const JourneyApp &app, const QString &name) {
    for (QQuickItem *item : app.findAll(name))
        if (app.drawnWhole(item))
            return item;
    return nullptr;
}

QQuickItem *waitShown(const JourneyApp &app, const QString &name, int timeoutMs = 8000) {
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = shownItem(app, name)) != nullptr; }, timeoutMs))
        QTest::qFail(qPrintable(QStringLiteral("no \"%1\" shown in the window").arg(name)), __FILE__,
                     __LINE__);
    return item;
}

// Turns the wheel over a list until an item of this name is shown whole in the window and
// stays put (cards move while the list sorts itself by fresh probes).
QQuickItem *scrollToShown(const JourneyApp &app, const QString &list, const QString &name) {
    QQuickItem *view = app.waitFor(list, 15000);
    for (int notch = 0; view && notch < 60; ++notch) {
        QQuickItem *item = shownItem(app, name);
        if (item) {
            if (JourneyApp::staysPut(item, [&] { return shownItem(app, name); }))
                return item;
            continue;
        }
        app.wheel(view, 1);
        (void)QTest::qWaitFor([view] { return !view->property("moving").toBool(); }, 3000);
    }
    return waitShown(app, name, 1000);
}

// The popup of this name, opened with its panel inside the window; records a failure and
// returns null otherwise.
QObject *waitOpen(const JourneyApp &app, const QString &name) {
    QObject *popup = nullptr;
    const auto open = [&] {
        popup = app.openPopup(name);
        return popup && panelOf(popup)->isVisible() && app.insideWindow(panelOf(popup));
    };
    if (!QTest::qWaitFor(open, 3000)) {
        QTest::qFail(qPrintable(name + QStringLiteral(" did not come into the window")), __FILE__, __LINE__);
        return nullptr;
    }
    return popup;
}

// An item inside a popup's panel.
QQuickItem *inPopup(QObject *popup, const QString &name) {
    for (QObject *object : objectsNamed(panelOf(popup), name))
        if (auto *item = qobject_cast<QQuickItem *>(object); item && item->isVisible())
            return item;
    QTest::qFail(qPrintable(QStringLiteral("no visible \"%1\" in the popup").arg(name)), __FILE__, __LINE__);
    return nullptr;
}

// The texts drawn inside an item.
QStringList textsIn(const QQuickItem *item) {
    QStringList out;
    if (!item || !item->isVisible())
        return out;
    if (item->inherits("QQuickText"))
        out << JourneyApp::shownText(item);
    for (const QQuickItem *child : item->childItems())
        out << textsIn(child);
    return out;
}

// Where a text item's glyphs are drawn, which overflowing text extends past its box.
QRectF drawnRect(const QQuickItem *text) {
    return text->mapRectToScene(text->boundingRect());
}

// A spot of the window that no panel covers: the colour there tells whether a dim is drawn.
// The top right: on wide left-to-right windows the navigation rail holds the top left.
QColor windowCorner(const JourneyApp &app) {
    return app.colourAt(app.window()->contentItem(), QPointF(app.window()->width() - 3, 3));
}

const char *nativeName(const QString &code) {
    if (code == QLatin1String("ru"))
        return "Русский";
    if (code == QLatin1String("fa"))
        return "فارسی";
    return "English";
}

} // namespace

class TestJourneySheets : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

    // A tap on the dim at the top of the window, above any sheet or dialog.
    static void tapDim(const JourneyApp &app) {
        app.click(app.window()->contentItem(), QPointF(app.window()->width() / 2.0, 3));
    }

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    void sheetsAndDialogsOpenEveryTime_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::dark(), JourneyState::persian(),
                      JourneyState::narrow(), JourneyState::wide()});
    }
    void sheetsAndDialogsOpenEveryTime() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        const QColor undimmed = windowCorner(app);

        // A card's QR code, closed by its button, then by Escape, then by the dim.
        QVERIFY(app.waitFor(QStringLiteral("proxyCard"), 15000));
        QQuickItem *qrButton = scrollToShown(app, QStringLiteral("proxyList"), QStringLiteral("qrButton"));
        QVERIFY(qrButton);
        for (int round = 0; round < 3; ++round) {
            qrButton = scrollToShown(app, QStringLiteral("proxyList"), QStringLiteral("qrButton"));
            app.click(qrButton);
            QObject *qr = waitOpen(app, QStringLiteral("qrDialog"));
            QVERIFY2(qr, qPrintable(QString::number(round)));
            QTRY_VERIFY(JourneyApp::inside(inPopup(qr, QStringLiteral("qrCode")), panelOf(qr)));
            QVERIFY(!sameColour(windowCorner(app), undimmed));
            if (round == 0)
                app.click(inPopup(qr, QStringLiteral("dialogButton")));
            else if (round == 1)
                app.key(Qt::Key_Escape);
            else
                tapDim(app);
            QTRY_VERIFY(!anyPopupVisible(app, QStringLiteral("qrDialog")));
            QTRY_VERIFY(sameColour(windowCorner(app), undimmed));
            QVERIFY(app.settledOn(QStringLiteral("shell")));
        }

        // Open in Telegram without Telegram: the not-found dialog, closed by Done, then by the dim.
        for (int round = 0; round < 2; ++round) {
            app.click(scrollToShown(app, QStringLiteral("proxyList"), QStringLiteral("launchButton")));
            QObject *dialog = waitOpen(app, QStringLiteral("telegramNotFoundDialog"));
            QVERIFY2(dialog, qPrintable(QString::number(round)));
            QQuickItem *body = inPopup(dialog, QStringLiteral("telegramNotFoundBody"));
            QTRY_VERIFY2(JourneyApp::inside(body, panelOf(dialog)),
                         qPrintable(QStringLiteral("body %1, dialog %2")
                                        .arg(QDebug::toString(JourneyApp::sceneRect(body)),
                                             QDebug::toString(JourneyApp::sceneRect(panelOf(dialog))))));
            QVERIFY(JourneyApp::shownText(body).contains(QStringLiteral("tg://proxy")));
            if (round == 0)
                app.click(inPopup(dialog, QStringLiteral("dialogButton")));
            else
                tapDim(app);
            QTRY_VERIFY(!anyPopupVisible(app, QStringLiteral("telegramNotFoundDialog")));
            QTRY_VERIFY(sameColour(windowCorner(app), undimmed));
        }

        // A favourite, then the favourites tab's clear: Cancel keeps it, Clear empties the tab.
        app.click(scrollToShown(app, QStringLiteral("proxyList"), QStringLiteral("favoriteHeart")));
        app.click(app.waitFor(QStringLiteral("tab2")));
        QVERIFY(waitShown(app, QStringLiteral("favoritesList")));
        for (const char *answer : {"cancelButton", "clearButton"}) {
            app.click(waitShown(app, QStringLiteral("clearAction")));
            QObject *dialog = waitOpen(app, QStringLiteral("clearDialog"));
            QVERIFY2(dialog, answer);
            app.click(inPopup(dialog, QString::fromLatin1(answer)));
            QTRY_VERIFY(!anyPopupVisible(app, QStringLiteral("clearDialog")));
            QTRY_VERIFY(sameColour(windowCorner(app), undimmed));
        }
        QVERIFY(waitShown(app, QStringLiteral("favoritesEmpty")));

        // Settings → Language: pick another language, then back; each pick redraws the row.
        app.click(app.waitFor(QStringLiteral("tab4")));
        const QString home = state.locale.isEmpty() ? QStringLiteral("en") : state.locale;
        const QString other = home == QLatin1String("en") ? QStringLiteral("ru") : QStringLiteral("en");
        for (const QString &code : {other, home}) {
            QQuickItem *row = waitShown(app, QStringLiteral("rowLanguage"));
            QVERIFY(row);
            const QStringList before = textsIn(row);
            app.click(row);
            QObject *sheet = waitOpen(app, QStringLiteral("languageSheet"));
            QVERIFY2(sheet, qPrintable(code));
            QQuickItem *choice = inPopup(sheet, QStringLiteral("language_") + code);
            QTRY_VERIFY(JourneyApp::inside(choice, panelOf(sheet)));
            app.click(choice);
            QTRY_VERIFY(!anyPopupVisible(app, QStringLiteral("languageSheet")));
            QTRY_VERIFY2(textsIn(row).contains(QString::fromUtf8(nativeName(code))),
                         qPrintable(textsIn(row).join(QLatin1Char('|'))));
            QVERIFY(textsIn(row) != before);
        }
        // Escape and a tap on the dim close the sheet and nothing under it.
        for (int round = 0; round < 2; ++round) {
            app.click(waitShown(app, QStringLiteral("rowLanguage")));
            QVERIFY(waitOpen(app, QStringLiteral("languageSheet")));
            if (round == 0)
                app.key(Qt::Key_Escape);
            else
                tapDim(app);
            QTRY_VERIFY(!anyPopupVisible(app, QStringLiteral("languageSheet")));
            QTRY_VERIFY(sameColour(windowCorner(app), undimmed));
            QVERIFY(app.settledOn(QStringLiteral("shell")));
            QVERIFY(shownItem(app, QStringLiteral("rowLanguage")));
        }

        // Settings → Recent activity (the launches above) → clear: Escape closes the dialog,
        // not the page; Clear empties the history; the next Escape leaves the page.
        const auto onActivityPage = [&app] {
            return app.screenName() != QLatin1String("shell") &&
                   (shownItem(app, QStringLiteral("historyList")) ||
                    shownItem(app, QStringLiteral("historyEmpty")));
        };
        app.click(waitShown(app, QStringLiteral("rowActivity")));
        QTRY_VERIFY(onActivityPage() && !app.find(QStringLiteral("router"))->property("busy").toBool());
        QVERIFY(waitShown(app, QStringLiteral("historyList")));
        for (int round = 0; round < 2; ++round) {
            app.click(waitShown(app, QStringLiteral("clearAction")));
            QObject *dialog = waitOpen(app, QStringLiteral("clearDialog"));
            QVERIFY2(dialog, qPrintable(QString::number(round)));
            if (round == 0)
                app.key(Qt::Key_Escape);
            else
                app.click(inPopup(dialog, QStringLiteral("clearButton")));
            QTRY_VERIFY(!anyPopupVisible(app, QStringLiteral("clearDialog")));
            QTest::qWait(100);
            QVERIFY(onActivityPage());
            QTRY_VERIFY(sameColour(windowCorner(app), undimmed));
        }
        QVERIFY(waitShown(app, QStringLiteral("historyEmpty")));
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(app.settledOn(QStringLiteral("shell")));

        // Settings → Send feedback, twice: the progress dialog gives way to the outcome,
        // closed by OK, then by Escape, which leaves the page in place.
        const auto onFeedbackPage = [&app] {
            return app.screenName() != QLatin1String("shell") &&
                   !app.findAll(QStringLiteral("messageField")).isEmpty() &&
                   app.findAll(QStringLiteral("messageField")).first()->isVisible();
        };
        const qsizetype sent =
            m_home->service().storedRows(QStringLiteral("feedback")).value_or(QJsonArray()).size();
        app.click(scrollToShown(app, QStringLiteral("moreFlickable"), QStringLiteral("rowFeedback")));
        QTRY_VERIFY(onFeedbackPage() && !app.find(QStringLiteral("router"))->property("busy").toBool());
        for (int round = 0; round < 2; ++round) {
            app.click(scrollToShown(app, QStringLiteral("pageFlickable"), QStringLiteral("messageField")));
            app.typeText(QStringLiteral("The list loads quickly now"));
            app.click(scrollToShown(app, QStringLiteral("pageFlickable"), QStringLiteral("sendButton")));
            QObject *outcome = waitOpen(app, QStringLiteral("resultDialog"));
            QVERIFY2(outcome, qPrintable(QString::number(round)));
            QVERIFY(!anyPopupVisible(app, QStringLiteral("sendingDialog")));
            QTRY_VERIFY(
                JourneyApp::inside(inPopup(outcome, QStringLiteral("outcomeText")), panelOf(outcome)));
            if (round == 0)
                app.click(inPopup(outcome, QStringLiteral("okButton")));
            else
                app.key(Qt::Key_Escape);
            QTRY_VERIFY(!anyPopupVisible(app, QStringLiteral("resultDialog")));
            QTRY_VERIFY(sameColour(windowCorner(app), undimmed));
            QVERIFY(onFeedbackPage());
        }
        QCOMPARE(m_home->service().storedRows(QStringLiteral("feedback")).value_or(QJsonArray()).size(),
                 sent + 2);
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(app.settledOn(QStringLiteral("shell")));

        // Settings → Invite → Share: Copy takes the invitation; Escape closes the sheet only.
        app.click(scrollToShown(app, QStringLiteral("moreFlickable"), QStringLiteral("rowInvite")));
        QTRY_VERIFY(app.settledOn(QStringLiteral("inviteScreen")));
        const int copies = m_home->platform().clipboard->writes.size();
        for (int round = 0; round < 2; ++round) {
            app.click(waitShown(app, QStringLiteral("shareButton")));
            QObject *sheet = waitOpen(app, QStringLiteral("shareSheet"));
            QVERIFY2(sheet, qPrintable(QString::number(round)));
            // The preview wraps over at most three lines, all inside the sheet.
            QQuickItem *preview = inPopup(sheet, QStringLiteral("sharePreview"));
            QVERIFY(preview);
            const auto previewInside = [&] {
                const QRectF panel = JourneyApp::sceneRect(panelOf(sheet)).adjusted(-0.5, -0.5, 0.5, 0.5);
                return panel.contains(drawnRect(preview));
            };
            QTRY_VERIFY2(previewInside(),
                         qPrintable(QStringLiteral("preview drawn at %1, sheet %2")
                                        .arg(QDebug::toString(drawnRect(preview)),
                                             QDebug::toString(JourneyApp::sceneRect(panelOf(sheet))))));
            QVERIFY(preview->property("lineCount").toInt() <= 3);
            QQuickItem *copy = inPopup(sheet, QStringLiteral("shareCopy"));
            QTRY_VERIFY(JourneyApp::inside(copy, panelOf(sheet)));
            if (round == 0) {
                app.click(copy);
                QTRY_VERIFY(!anyPopupVisible(app, QStringLiteral("shareSheet")));
                QTRY_COMPARE(m_home->platform().clipboard->writes.size(), copies + 1);
                QVERIFY(m_home->platform().clipboard->text().startsWith(
                    QStringLiteral("🚀 I've been using Ombrel")));
            } else {
                // The open sheet follows the window's bottom edge when the window is resized.
                for (int height : {state.height - 120, state.height}) {
                    app.resize(state.width, height);
                    QTRY_COMPARE(qRound(JourneyApp::sceneRect(panelOf(sheet)).bottom()), height);
                    QVERIFY(app.insideWindow(panelOf(sheet)));
                }
                app.key(Qt::Key_Escape);
                QTRY_VERIFY(!anyPopupVisible(app, QStringLiteral("shareSheet")));
                QTest::qWait(100);
                QVERIFY(app.settledOn(QStringLiteral("inviteScreen")));
            }
            QTRY_VERIFY(sameColour(windowCorner(app), undimmed));
        }
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(app.settledOn(QStringLiteral("shell")));
    }

    void snackGoesWhenTapped_data() { addStateRows({JourneyState::narrow(), JourneyState::persian()}); }
    void snackGoesWhenTapped() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        app.click(app.waitFor(QStringLiteral("tab1")));
        QQuickItem *copy = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((copy = shownItem(app, QStringLiteral("copyButton"))) != nullptr, 20000);
        const auto openSnack = [&]() -> QObject * {
            for (const QString &name : {QStringLiteral("snackBar"), QStringLiteral("actionSnackBar")})
                if (QObject *snack = app.openPopup(name))
                    return snack;
            return nullptr;
        };
        for (int round = 0; round < 2; ++round) {
            app.click(copy);
            QObject *snack = nullptr;
            QTRY_VERIFY((snack = openSnack()) != nullptr);
            QQuickItem *panel = panelOf(snack);
            QTRY_VERIFY(panel->opacity() == 1.0);
            QVERIFY(app.insideWindow(panel));
            QCOMPARE(JourneyApp::shownText(snack->property("contentItem").value<QQuickItem *>()),
                     AppTranslations::text(QStringLiteral("card.copied")));
            // A click takes it away at once, well before its four seconds: the left button,
            // then the right (aimed at a card beneath it).
            QElapsedTimer shown;
            shown.start();
            if (round == 0)
                app.click(panel);
            else
                app.rightClick(panel);
            QTRY_VERIFY(!openSnack());
            QVERIFY2(shown.elapsed() < 2000, qPrintable(QString::number(shown.elapsed())));
            QTRY_VERIFY(!panel->isVisible());
        }
    }

    void quitKeyAndLinkPage_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::persian()});
    }
    void quitKeyAndLinkPage() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());

        // The in-app page of the inline promotion (the carousel's second slide): Escape
        // leaves it, each time.
        // Whole in the window: the update banner may push it below the fold.
        QQuickItem *card = scrollToShown(app, QStringLiteral("proxyList"), QStringLiteral("promoCard"));
        QVERIFY(card);
        for (int round = 0; round < 2; ++round) {
            QQuickItem *dots = waitShown(app, QStringLiteral("promoDots"));
            QVERIFY(dots);
            for (QQuickItem *dot : dots->childItems())
                if (dot->property("index").toInt() == 1 && dot->width() > 0)
                    app.click(dot);
            QTRY_VERIFY_WITH_TIMEOUT(
                card->property("currentIndex").toInt() == 1 && !card->property("moving").toBool(), 15000);
            const QRectF carousel = JourneyApp::sceneRect(app.find(QStringLiteral("promoCarousel")));
            QQuickItem *open = nullptr;
            for (QQuickItem *button : app.findAll(QStringLiteral("promoOpen")))
                if (button->isVisible() && carousel.contains(JourneyApp::sceneRect(button)))
                    open = button;
            QVERIFY(open);
            app.click(open);
            QTRY_VERIFY(app.settledOn(QStringLiteral("webViewExample")));
            QVERIFY(JourneyApp::shownText(app.waitFor(QStringLiteral("webLink")))
                        .endsWith(QStringLiteral("promo-12")));
            app.key(Qt::Key_Escape);
            QTRY_VERIFY2(app.settledOn(QStringLiteral("shell")), qPrintable(QString::number(round)));
        }

        // Ctrl+Q closes the window, the way the program ends when the window is closed (the
        // test process stays: it runs no event loop that a closed window would end). Once
        // from the shell, once over an open sheet.
        int closes = 0;
        connect(app.window(), &QWindow::visibleChanged, this,
                [&closes](bool visible) { closes += visible ? 0 : 1; });
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                app.window()->show();
                QVERIFY(QTest::qWaitForWindowExposed(app.window()));
                app.click(app.waitFor(QStringLiteral("tab4")));
                app.click(waitShown(app, QStringLiteral("rowLanguage")));
                QVERIFY(waitOpen(app, QStringLiteral("languageSheet")));
            }
            app.key(Qt::Key_Q, Qt::ControlModifier);
            QTRY_COMPARE(closes, round + 1);
            QTRY_VERIFY(!app.window()->isVisible());
        }
    }
};

QTEST_MAIN(TestJourneySheets)
#include "tst_journey_sheets.moc"

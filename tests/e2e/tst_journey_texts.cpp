// Journeys over texts and their direction: history rows act on each kind of link as the
// user expects, right-to-left fields and buttons read from the right, numbers use the
// script's digits, the feedback hint shows whole, and the English words agree.
#include "activity/link_label.h"
#include "activity/local_store.h"
#include "fake_platform.h"
#include "i18n/app_translations.h"
#include "journey.h"
#include "platform/pref_store.h"
#include "task_runner.h"
#include "ui_setup.h"

#include <QJSValue>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>
#include <numeric>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

using namespace Qt::StringLiterals;

namespace {

JourneyState arabic() {
    return {u"arabic"_s, true, u"Light"_s, u"ar"_s, 420, 800};
}

// 340 px wide in `locale` (empty: English).
JourneyState narrowIn(const QString &locale) {
    JourneyState state = JourneyState::narrow();
    state.name = u"narrow "_s + (locale.isEmpty() ? u"en"_s : locale);
    state.locale = locale;
    return state;
}

// The demo catalogue's ShadowsocksR form: host:port:protocol:method:obfs:password/?remarks=.
QString ssrLink() {
    const QByteArray plain = "203.0.113.9:8388:auth_aes128_md5:aes-256-cfb:tls1.2_ticket_auth:cHc/?remarks=" +
                             QByteArray("NL").toBase64(QByteArray::Base64UrlEncoding);
    return u"ssr://"_s + QString::fromLatin1(
                             plain.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

struct Link {
    QString kind;
    QString url;
    bool opened; // opened in Telegram (else copied)
};

QList<Link> historyLinks() {
    return {
        {u"tg"_s, u"tg://proxy?server=198.51.100.4&port=443&secret=ee0123456789abcdef"_s, true},
        {u"ssr"_s, ssrLink(), false},
        {u"ssr not Base64"_s, u"ssr://not*base64:443"_s, false},
        {u"wireguard"_s, u"wireguard://a2V5@198.51.100.7:51820?publickey=cHVi&address=10.66.0.2%2F32#WG"_s,
         false},
        {u"vmess"_s, u"vmess://eyJhZGQiOiIxOTguNTEuMTAwLjgiLCJwb3J0Ijo0NDMsInBzIjoiREUifQ"_s, false},
    };
}

QList<QQuickItem *> descendants(QQuickItem *root) {
    QList<QQuickItem *> out;
    if (!root)
        return out;
    for (QQuickItem *child : root->childItems()) {
        out << child;
        out << descendants(child);
    }
    return out;
}

// The topmost history row on screen for `url` (rows repeat: every tap records one).
QQuickItem *topTileFor(const JourneyApp &app, const QString &url) {
    QQuickItem *best = nullptr;
    for (QQuickItem *tile : app.findAll(u"activityTile"_s)) {
        if (!app.drawn(tile) || (!url.isEmpty() && tile->property("url") != url))
            continue;
        if (!best || JourneyApp::sceneRect(tile).top() < JourneyApp::sceneRect(best).top())
            best = tile;
    }
    return best;
}

bool differs(const QColor &a, const QColor &b) {
    return !sameColour(a, b, 40);
}

// The columns (scene x) in `band` of a grabbed frame whose pixels differ from `background`.
QList<int> inkColumns(const QImage &frame, const QRectF &band, const QColor &background) {
    const qreal ratio = frame.devicePixelRatio() > 0 ? frame.devicePixelRatio() : 1;
    QList<int> columns;
    for (int x = int(band.left()); x < int(band.right()); ++x) {
        for (int y = int(band.top()); y < int(band.bottom()); ++y) {
            if (differs(frame.pixelColor(int(x * ratio), int(y * ratio)), background)) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// Ink pixels per column of `band`, left to right.
QList<int> inkPerColumn(const QImage &frame, const QRectF &band, const QColor &background) {
    const qreal ratio = frame.devicePixelRatio() > 0 ? frame.devicePixelRatio() : 1;
    QList<int> counts;
    for (int x = int(band.left()); x < int(band.right()); ++x) {
        int n = 0;
        for (int y = int(band.top()); y < int(band.bottom()); ++y)
            n += differs(frame.pixelColor(int(x * ratio), int(y * ratio)), background) ? 1 : 0;
        counts << n;
    }
    return counts;
}

// Separate lines of text in `band`: runs of rows with ink, split by rows without.
int inkLines(const QImage &frame, const QRectF &band, const QColor &background) {
    const qreal ratio = frame.devicePixelRatio() > 0 ? frame.devicePixelRatio() : 1;
    int lines = 0;
    bool inLine = false;
    for (int y = int(band.top()); y < int(band.bottom()); ++y) {
        bool ink = false;
        for (int x = int(band.left()); x < int(band.right()) && !ink; ++x)
            ink = differs(frame.pixelColor(int(x * ratio), int(y * ratio)), background);
        if (ink && !inLine)
            ++lines;
        inLine = ink;
    }
    return lines;
}

bool hasAsciiDigit(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

class TestJourneyTexts : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

    void openSettingsRow(JourneyApp &app, const QString &row) {
        app.click(app.waitFor(u"tab4"_s));
        QQuickItem *target = app.waitFor(row);
        QVERIFY(target);
        // The settings list may need scrolling on short windows.
        QQuickItem *list = app.waitFor(u"moreFlickable"_s);
        for (int i = 0; i < 20 && !JourneyApp::inside(target, list); ++i)
            app.wheel(list, 1);
        QTRY_VERIFY(JourneyApp::inside(target, list));
        app.waitFrame();
        app.click(target);
        // Input waits until the pushed page has slid in.
        QTRY_VERIFY(!app.find(u"router"_s)->property("busy").toBool());
        app.waitFrame();
    }

    // Taps the topmost row of `link` on the page shown and checks what the user sees: the
    // Telegram-not-found dialog (closed again) or the "Copied" snack bar; in the history, the
    // new row on top names the action.
    void tapRow(JourneyApp &app, const Link &link, const QString &what, bool history) {
        FakeClipboard *clipboard = m_home->platform().clipboard;
        QQuickItem *tile = topTileFor(app, link.url);
        QVERIFY2(tile, qPrintable(what));
        const qsizetype writes = clipboard->writes.size();
        app.click(childNamed(tile, u"tileTitle"_s));

        QTRY_VERIFY2(clipboard->writes.size() == writes + 1, qPrintable(what));
        QCOMPARE(clipboard->writes.last(), link.url);
        if (link.opened) {
            QTRY_VERIFY2(app.popupShown(u"telegramNotFoundDialog"_s), qPrintable(what));
            QVERIFY(JourneyApp::shownText(app.find(u"telegramNotFoundBody"_s)).endsWith(link.url));
            app.click(app.visibleNamed(u"dialogButton"_s));
            QTRY_VERIFY(app.popupGone(u"telegramNotFoundDialog"_s));
        } else {
            QTRY_VERIFY2(app.popupShown(u"actionSnackBar"_s), qPrintable(what));
            auto *snackText =
                app.findObject(u"actionSnackBar"_s)->property("contentItem").value<QQuickItem *>();
            QCOMPARE(JourneyApp::shownText(snackText), AppTranslations::text(u"card.copied"_s));
            QVERIFY2(!app.popupShown(u"telegramNotFoundDialog"_s), qPrintable(what));
        }
        if (!history)
            return;
        const QString done = AppTranslations::text(link.opened ? u"kind.applied"_s : u"kind.copied"_s);
        QTRY_VERIFY2(topTileFor(app, {}) && topTileFor(app, {})->property("url") == link.url,
                     qPrintable(what));
        QVERIFY2(JourneyApp::shownText(childNamed(topTileFor(app, {}), u"tileSubtitle"_s)).startsWith(done),
                 qPrintable(what));
    }

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }

    // A tap on a history row opens a Telegram link (here: no Telegram, so the dialog) and
    // copies every V2Ray profile, ShadowsocksR and WireGuard ones included; the new row
    // says so. Worded labels recorded in English read in the current language.
    void historyRowsActByKind_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::persian(), JourneyState::narrow()});
    }
    void historyRowsActByKind() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        const QList<Link> links = historyLinks();
        AppTranslations::setLanguage(u"en"_s);
        qint64 ts = ActivityEntry::nowMicros() - 3'600'000'000LL;
        for (const Link &link : links)
            runTask(LocalStore::instance().addHistory({labelForUrl(link.url), link.url, u"launch"_s, ts++}));
        for (const Link &link : links)
            runTask(LocalStore::instance().toggleFavorite(link.url));

        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        openSettingsRow(app, u"rowActivity"_s);
        QVERIFY(app.waitFor(u"historyList"_s));
        app.waitFrame();

        // A link the parser does not read is labelled in words, in the language shown.
        QQuickItem *unread = topTileFor(app, u"ssr://not*base64:443"_s);
        QVERIFY(unread);
        QCOMPARE(JourneyApp::shownText(childNamed(unread, u"tileTitle"_s)),
                 AppTranslations::fill(AppTranslations::text(u"activity.label.scheme"_s),
                                       {{u"label"_s, u"SSR"_s}}));

        for (int round = 0; round < 2; ++round) {
            for (const Link &link : links) {
                tapRow(app, link, link.kind + u" row, round "_s + QString::number(round + 1), true);
                if (QTest::currentTestFailed())
                    return;
            }
        }

        // The favourites tab acts the same way.
        app.key(Qt::Key_Escape);
        QTRY_VERIFY(app.settledOn(u"shell"_s));
        app.click(app.waitFor(u"tab2"_s));
        // Every favourite is drawn once the tab has come in.
        QTRY_VERIFY(
            std::all_of(links.begin(), links.end(), [&](const Link &l) { return topTileFor(app, l.url); }));
        app.waitFrame();
        for (int round = 0; round < 2; ++round) {
            for (const Link &link : links) {
                tapRow(app, link, link.kind + u" favourite, round "_s + QString::number(round + 1), false);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

    // Right to left, a one-line field's hint and typed text both start at the right edge,
    // next to the icon; Send's arrow points left. Left to right, both mirror back.
    void rightToLeftFieldsAndArrows_data() {
        addStateRows(
            {JourneyState::installedLight(), JourneyState::persian(), arabic(), JourneyState::narrow()});
    }
    void rightToLeftFieldsAndArrows() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        const bool rtl = !state.locale.isEmpty();

        for (int round = 0; round < 2; ++round) {
            openSettingsRow(app, u"rowFeedback"_s);
            QQuickItem *field = app.waitFor(u"contactField"_s);
            QVERIFY(field);
            QTRY_VERIFY(app.insideWindow(field));
            app.waitFrame();

            const qreal w = field->width();
            const qreal icon = 48; // the icon's side of the field
            // Where the reading starts: beside the icon.
            const qreal start = rtl ? w - icon : icon;
            const auto textInk = [&] {
                const QImage frame = app.grab();
                const QColor background =
                    frame.pixelColor(JourneyApp::sceneRect(field).center().toPoint().x(),
                                     int(JourneyApp::sceneRect(field).top() + 4));
                const QRectF r = JourneyApp::sceneRect(field);
                // The band of the text, without the icon and the rounded border.
                const QRectF band =
                    rtl ? QRectF(r.left() + 4, r.top() + 12, w - icon - 4, r.height() - 24)
                        : QRectF(r.left() + icon, r.top() + 12, w - icon - 4, r.height() - 24);
                QList<int> columns = inkColumns(frame, band, background);
                for (int &x : columns)
                    x -= int(r.left());
                return columns;
            };
            const QList<int> hint = textInk();
            QVERIFY2(!hint.isEmpty(), "no hint drawn");
            const int hintStart = rtl ? hint.last() : hint.first();
            QVERIFY2(std::abs(hintStart - start) <= 6,
                     qPrintable(u"hint starts at %1, the reading start is %2"_s.arg(hintStart).arg(start)));

            app.click(field);
            app.typeText(u"me@example.org"_s);
            QTRY_COMPARE(field->property("text").toString(), u"me@example.org"_s);
            const QList<int> typed = textInk();
            QVERIFY2(!typed.isEmpty(), "no typed text drawn");
            const int typedStart = rtl ? typed.last() : typed.first();
            QVERIFY2(std::abs(typedStart - hintStart) <= 4,
                     qPrintable(u"typed text starts at %1, the hint at %2"_s.arg(typedStart).arg(hintStart)));

            // Send's arrow: the broad tail behind, the point ahead in the reading direction.
            QQuickItem *send = app.waitFor(u"sendButton"_s);
            QQuickItem *arrow = childNamed(send, u"buttonIcon"_s);
            QVERIFY(arrow && arrow->isVisible());
            const QRectF a = JourneyApp::sceneRect(arrow);
            const QImage frame = app.grab();
            const QColor background = frame.pixelColor(QPoint(int(a.left()) - 4, int(a.center().y())));
            const QList<int> ink = inkPerColumn(frame, a.adjusted(0, 0, 0, 0), background);
            QVERIFY(ink.size() >= 12);
            const int third = int(ink.size()) / 3;
            const int leftInk = std::accumulate(ink.begin(), ink.begin() + third, 0);
            const int rightInk = std::accumulate(ink.end() - third, ink.end(), 0);
            QVERIFY2(rtl ? rightInk * 2 > leftInk * 3 : leftInk * 2 > rightInk * 3,
                     qPrintable(u"arrow ink left %1, right %2"_s.arg(leftInk).arg(rightInk)));

            app.key(Qt::Key_Escape);
            QTRY_VERIFY(app.settledOn(u"shell"_s));
        }
    }

    // The feedback hint wraps over several lines instead of being cut.
    void feedbackHintShowsWhole_data() {
        addStateRows({JourneyState::narrow(), JourneyState::persian(), JourneyState::wide()});
    }
    void feedbackHintShowsWhole() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        for (int round = 0; round < 2; ++round) {
            openSettingsRow(app, u"rowFeedback"_s);
            QQuickItem *field = app.waitFor(u"messageField"_s);
            QQuickItem *hint = childNamed(field, u"hintText"_s);
            QVERIFY(hint);
            QTRY_VERIFY(hint->isVisible());
            QVERIFY(!hint->property("truncated").toBool());
            QVERIFY(JourneyApp::inside(hint, field));
            QCOMPARE(JourneyApp::shownText(hint), AppTranslations::text(u"feedback.messageHint"_s));
            // At 340 px the English hint needs two lines, and both are drawn.
            if (state.width < 400) {
                const QImage frame = app.grab();
                const QRectF r = JourneyApp::sceneRect(field);
                const QColor background = frame.pixelColor(QPoint(int(r.center().x()), int(r.bottom() - 4)));
                QVERIFY(inkLines(frame, r.adjusted(48, 4, -4, -4), background) >= 2);
            }
            app.key(Qt::Key_Escape);
            QTRY_VERIFY(app.settledOn(u"shell"_s));
        }
    }

    // The list screens' headers show their title and subtitle whole at 340 px in every
    // language: a long title is set a little smaller instead of being cut.
    void headersShowWhole_data() {
        addStateRows(
            {narrowIn({}), narrowIn(u"fa"_s), narrowIn(u"ar"_s), narrowIn(u"ru"_s), narrowIn(u"ur"_s)});
    }
    void headersShowWhole() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        for (int round = 0; round < 2; ++round) {
            for (const auto &[tab, screenName] :
                 {std::pair{u"tab1"_s, u"v2rayScreen"_s}, std::pair{u"tab0"_s, u"serversScreen"_s}}) {
                app.click(app.waitFor(tab));
                QQuickItem *screen = app.waitFor(screenName);
                QTRY_VERIFY(screen->isVisible());
                QQuickItem *header = childNamed(screen, u"header"_s);
                QVERIFY(header);
                for (const QString &part : {u"headerTitle"_s, u"headerSubtitle"_s}) {
                    QQuickItem *text = childNamed(header, part);
                    QVERIFY(text);
                    const QString where = screenName + u' ' + part + u": "_s + JourneyApp::shownText(text);
                    QTRY_VERIFY2(!text->property("truncated").toBool(), qPrintable(where));
                    QVERIFY2(JourneyApp::inside(text, header) && app.insideWindow(text), qPrintable(where));
                    // Drawn: ink across most of the text's own line.
                    const QImage frame = app.grab();
                    const QRectF r = JourneyApp::sceneRect(text);
                    const QColor background = frame.pixelColor(QPoint(int(r.left()) - 1, int(r.top()) - 2));
                    QVERIFY2(!inkColumns(frame, r, background).isEmpty(), qPrintable(where));
                    if (part == u"headerTitle"_s) {
                        const int shownSize =
                            text->property("fontInfo").value<QJSValue>().property(u"pixelSize"_s).toInt();
                        QVERIFY2(shownSize >= 16, qPrintable(where + u" at "_s + QString::number(shownSize)));
                    }
                }
            }
        }
    }

    // Numbers in the interface use the language's digits: the faces' percentages on the
    // server cards and the unread badge.
    void numbersUseTheScriptsDigits_data() {
        addStateRows({JourneyState::persian(), arabic(), JourneyState::installedLight()});
    }
    void numbersUseTheScriptsDigits() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        const bool native = state.locale == u"fa"_s || state.locale == u"ar"_s;
        const QString sample = AppTranslations::localizeDigits(u"0123456789"_s, state.locale);

        for (int round = 0; round < 2; ++round) {
            app.click(app.waitFor(u"tab1"_s));
            app.click(app.waitFor(u"tab0"_s));
            // Every card's face shows its percentage; wait for the first cards to be drawn.
            QTRY_VERIFY_WITH_TIMEOUT(!app.findAll(u"proxyCard"_s).isEmpty(), 15000);
            // The first cards sit under the best-server card: scroll them into view.
            const auto faceDrawn = [&] {
                const QList<QQuickItem *> faces = app.findAll(u"percentText"_s);
                return std::any_of(faces.begin(), faces.end(), [&](QQuickItem *f) { return app.drawn(f); });
            };
            for (int i = 0; i < 12 && !faceDrawn(); ++i)
                app.wheel(app.waitFor(u"pageStack"_s), 1);
            QTRY_VERIFY(faceDrawn());
            int checked = 0;
            for (QQuickItem *percent : app.findAll(u"percentText"_s)) {
                // Not drawn includes a card still being built off the main loop: already
                // in the view, culled, its texts not yet bound (they read as empty).
                if (!app.drawn(percent))
                    continue;
                const QString shown = JourneyApp::shownText(percent);
                QVERIFY2(hasAsciiDigit(shown) != native, qPrintable(shown));
                if (native)
                    QVERIFY2(
                        std::any_of(shown.begin(), shown.end(), [&](QChar c) { return sample.contains(c); }),
                        qPrintable(shown));
                ++checked;
            }
            QVERIFY(checked > 0);

            // A reachable card's ping chip: its latency in the same digits.
            const auto measured = [&] {
                for (QQuickItem *chip : app.findAll(u"pingChip"_s)) {
                    const QString shown = JourneyApp::shownText(chip);
                    if (app.drawn(chip) && shown.endsWith(u" ms"_s))
                        return chip;
                }
                return static_cast<QQuickItem *>(nullptr);
            };
            QTRY_VERIFY_WITH_TIMEOUT(measured(), 15000);
            const QString latency = JourneyApp::shownText(measured());
            QVERIFY2(hasAsciiDigit(latency) != native, qPrintable(latency));

            QQuickItem *badge = childNamed(app.waitFor(u"tab3"_s), u"badgeText"_s);
            QVERIFY(badge);
            if (badge->isVisible()) {
                const QString shown = JourneyApp::shownText(badge);
                QVERIFY2(hasAsciiDigit(shown) != native, qPrintable(shown));
            }
        }
    }

    // One spelling of the favourites tab and page, and the submit hint names the tab the
    // user sees.
    void tabNamesAgreeWithTheirPages_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::persian()});
    }
    void tabNamesAgreeWithTheirPages() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        for (int round = 0; round < 2; ++round) {
            QQuickItem *favTab = app.waitFor(u"tab2"_s);
            const QString tabLabel = JourneyApp::shownText(childNamed(favTab, u"tabLabel"_s));
            app.click(favTab);
            QQuickItem *bar = app.waitFor(u"favoritesBar"_s);
            QStringList barTexts;
            for (QQuickItem *item : descendants(bar))
                if (item->isVisible() && !JourneyApp::shownText(item).isEmpty())
                    barTexts << JourneyApp::shownText(item);
            QVERIFY2(barTexts.contains(tabLabel), qPrintable(tabLabel + u" / "_s + barTexts.join(u'|')));

            const QString settingsLabel =
                JourneyApp::shownText(childNamed(app.waitFor(u"tab4"_s), u"tabLabel"_s));
            openSettingsRow(app, u"rowAbout"_s);
            QTRY_VERIFY(app.find(u"channelCard"_s) && app.find(u"channelCard"_s)->isVisible());
            const QString hint = AppTranslations::text(u"about.submitHint"_s);
            bool shown = false;
            for (QQuickItem *item : descendants(app.window()->contentItem()))
                shown = shown || (item->isVisible() && JourneyApp::shownText(item) == hint);
            QVERIFY2(shown, qPrintable(hint));
            QVERIFY2(hint.contains(settingsLabel), qPrintable(hint + u" / "_s + settingsLabel));
            app.key(Qt::Key_Escape);
            QTRY_VERIFY(app.settledOn(u"shell"_s));
        }
    }
};

QTEST_MAIN(TestJourneyTexts)
#include "tst_journey_texts.moc"

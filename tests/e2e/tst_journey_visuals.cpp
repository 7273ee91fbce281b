// What the screens draw, driven through the real window: status colours at start and
// after switching the theme, cards that fit at every window width, the header with the
// update banner, colour flags, and the settings, troubleshooting and tooltip layout.
#include "catalogue_server.h"
#include "controllers/theme_palette.h"
#include "i18n/app_translations.h"
#include "journey.h"
#include "ui_setup.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OmbrelPlugin)

using catalogue_service::CatalogueServer;

namespace {

bool shownOnScreen(const QQuickItem *item) {
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0)
            return false;
    return item != nullptr;
}

// `top` at `alpha` over `base`, as the renderer blends it.
QColor over(const QColor &top, qreal alpha, const QColor &base) {
    const auto mix = [alpha](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    return QColor(mix(top.red(), base.red()), mix(top.green(), base.green()), mix(top.blue(), base.blue()));
}

QString hex(const QColor &c) {
    return c.name(QColor::HexRgb);
}

// Whether any pixel of the frame inside the item's rectangle is drawn in `colour`; glyphs
// are anti-aliased at their edges but solid in their strokes.
bool drawsColour(const QImage &frame, const QQuickItem *item, const QColor &colour, int tolerance = 8) {
    const QRect r = JourneyApp::sceneRect(item).toAlignedRect().intersected(frame.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (sameColour(frame.pixelColor(x, y), colour, tolerance))
                return true;
    return false;
}

// Pixels of the item's rectangle with a clear hue: what a colour emoji adds to a chip whose
// own text and background are grey.
int colourfulPixels(const QImage &frame, const QQuickItem *item) {
    const QRect r = JourneyApp::sceneRect(item).toAlignedRect().intersected(frame.rect());
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = frame.pixelColor(x, y).toHsv();
            if (c.hsvSaturation() > 90 && c.value() > 70)
                ++count;
        }
    return count;
}

QQuickItem *screenOf(const JourneyApp &app, const QString &name) {
    return app.waitFor(name, 20000);
}

void hover(const JourneyApp &app, const QQuickItem *item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseMove(app.window(), centre.toPoint());
    QCoreApplication::processEvents();
}

void hoverNothing(const JourneyApp &app) {
    // The middle of the list area: no button there shows a tooltip.
    QTest::mouseMove(app.window(), QPoint(app.window()->width() / 2, app.window()->height() / 2));
    QCoreApplication::processEvents();
}

// Turns the wheel over `area` until `item` lies inside the window.
bool scrollIntoView(const JourneyApp &app, QQuickItem *area, QQuickItem *item) {
    for (int i = 0; i < 30 && !app.insideWindow(item); ++i)
        app.wheel(area, 1);
    app.waitFrame();
    return app.insideWindow(item);
}

// Turns the wheel over `list` until `item` lies inside it.
bool bringInto(const JourneyApp &app, QQuickItem *list, QQuickItem *item) {
    for (int i = 0; i < 30 && !JourneyApp::inside(item, list); ++i) {
        const QRectF r = JourneyApp::sceneRect(item);
        const QRectF l = JourneyApp::sceneRect(list);
        app.wheel(list, r.bottom() > l.bottom() ? 1 : -1);
        QTest::qWait(150); // the flick settles
    }
    app.waitFrame();
    return JourneyApp::inside(item, list);
}

// A card of `name` lying inside `list` whose ping chip is shown; with `reachable`, one
// whose latest probe answered. The list is scrolled towards its end until one shows.
QQuickItem *pingableCard(const JourneyApp &app, QQuickItem *list, const QString &name, bool reachable) {
    // Any script's digits: the chip uses the language's own.
    static const QRegularExpression ms(QStringLiteral("\\d+ ms$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    QQuickItem *found = nullptr;
    const auto look = [&] {
        for (QQuickItem *card : app.findAll(name)) {
            QQuickItem *chip = childNamed(card, QStringLiteral("pingChip"));
            if (!shownOnScreen(card) || !shownOnScreen(chip) || !JourneyApp::inside(card, list))
                continue;
            if (reachable && !ms.match(chip->property("text").toString()).hasMatch())
                continue;
            found = card;
            return true;
        }
        return false;
    };
    for (int step = 0; step < 40; ++step) {
        if (QTest::qWaitFor(look, 1500))
            return found;
        app.wheel(list, 1);
    }
    return nullptr;
}

// Taps the card's ping chip until its history holds `samples` probes (the sparkline's
// bar count), so the stability strip is shown at its widest.
bool probeUntil(const JourneyApp &app, QQuickItem *list, QQuickItem *card, int samples) {
    QQuickItem *chip = childNamed(card, QStringLiteral("pingChip"));
    QQuickItem *spark = childNamed(card, QStringLiteral("sparkline"));
    if (!chip || !spark)
        return false;
    for (int i = 0; i < 60 && spark->property("count").toInt() < samples; ++i) {
        if (!bringInto(app, list, chip))
            return false;
        app.click(chip);
        QTest::qWait(40);
    }
    if (!QTest::qWaitFor([&] { return spark->property("count").toInt() >= samples; }, 5000))
        return false;
    // The strip that appeared made the card taller.
    return bringInto(app, list, card);
}

} // namespace

class TestJourneyVisuals : public QObject {
    Q_OBJECT

    std::unique_ptr<JourneyHome> m_home;

    // Theme choice through the settings tab's selector, then back to `tab`.
    static void switchTheme(const JourneyApp &app, const QString &choice, const QString &tab) {
        app.click(app.waitFor(QStringLiteral("tab4")));
        QQuickItem *segment = app.waitFor(QStringLiteral("theme") + choice);
        QVERIFY(segment);
        QVERIFY(app.insideWindow(segment));
        app.click(segment);
        app.click(app.waitFor(tab));
        app.waitFrame();
    }

    // The drawn status colours of a proxy card in one theme: its oldest history bar, its
    // ping chip and its rating's percentage.
    static void checkCardColours(const JourneyApp &app, QQuickItem *card, bool dark, const QString &when) {
        const OmbrelPalette palette = dark ? OmbrelTheme::dark() : OmbrelTheme::light();
        const QColor surface = palette.scheme.surface;
        const QImage frame = app.grab();
        const auto at = [&](QQuickItem *item, QPointF local) {
            const QPointF p = item->mapToScene(local);
            return frame.pixelColor(int(p.x()), int(p.y()));
        };

        // The oldest bar of the probe history, at 90 % over the card.
        QQuickItem *spark = childNamed(card, QStringLiteral("sparkline"));
        QVERIFY2(spark && shownOnScreen(spark), qPrintable(when));
        const QColor bar = at(spark, QPointF(1.5, spark->height() - 1.5));
        bool known = false;
        for (const QColor &c : {palette.status.good, palette.status.fair, palette.status.bad})
            known = known || sameColour(bar, over(c, 0.9, surface), 10);
        QVERIFY2(known, qPrintable(QStringLiteral("%1: history bar drawn %2").arg(when, hex(bar))));

        // The reachability chip's tint: the theme's lime at 12 % over the card.
        QQuickItem *chip = childNamed(card, QStringLiteral("pingChip"));
        const QColor lime = QColor::fromRgba(dark ? OmbrelBrand::limeDark : OmbrelBrand::limeLight);
        const QColor chipBg = at(chip, QPointF(5, chip->height() / 2));
        QVERIFY2(sameColour(chipBg, over(lime, 0.12, surface), 8),
                 qPrintable(QStringLiteral("%1: ping chip drawn %2").arg(when, hex(chipBg))));

        // The rating's percentage in the face's colour for this theme.
        QQuickItem *face = childNamed(card, QStringLiteral("moodFace"));
        QQuickItem *percent = childNamed(face, QStringLiteral("percentText"));
        QVERIFY(face && percent);
        const double target = std::clamp(face->property("percent").toInt(), 0, 100) / 100.0;
        const QColor mood = OmbrelBrand::moodColor(target, !dark);
        QVERIFY2(drawsColour(frame, percent, mood),
                 qPrintable(QStringLiteral("%1: percentage not drawn in %2").arg(when, hex(mood))));
    }

    // The best server's latency, drawn in the good status colour.
    static void checkBestColour(const JourneyApp &app, QQuickItem *best, bool dark, const QString &when) {
        const OmbrelPalette palette = dark ? OmbrelTheme::dark() : OmbrelTheme::light();
        QQuickItem *latency = childNamed(best, QStringLiteral("bestLatency"));
        QVERIFY2(latency && shownOnScreen(latency), qPrintable(when));
        QVERIFY2(drawsColour(app.grab(), latency, palette.status.good),
                 qPrintable(
                     QStringLiteral("%1: best latency not drawn in %2").arg(when, hex(palette.status.good))));
    }

    // Every control of a card lies inside the card and the window.
    static void checkFits(const JourneyApp &app, QQuickItem *card, const QStringList &names,
                          const QString &when) {
        for (const QString &name : names) {
            QQuickItem *item = childNamed(card, name);
            QVERIFY2(item, qPrintable(when + QStringLiteral(": no ") + name));
            if (!shownOnScreen(item))
                continue;
            QVERIFY2(JourneyApp::inside(item, card),
                     qPrintable(QStringLiteral("%1: %2 at %3,%4 %5×%6 leaves the card of width %7")
                                    .arg(when, name)
                                    .arg(JourneyApp::sceneRect(item).x())
                                    .arg(JourneyApp::sceneRect(item).y())
                                    .arg(item->width())
                                    .arg(item->height())
                                    .arg(card->width())));
            QVERIFY2(JourneyApp::sceneRect(item).right() <= app.window()->width() + 0.5 &&
                         JourneyApp::sceneRect(item).left() >= -0.5,
                     qPrintable(when + QStringLiteral(": ") + name + QStringLiteral(" leaves the window")));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        OmbrelUi::setUp();
        m_home = std::make_unique<JourneyHome>();
    }
    void cleanupTestCase() { m_home.reset(); }
    void cleanup() { m_home->service().setUpdateState(CatalogueServer::UpdateState::none); }

    // Reachability bars, the ping chip, the face's percentage and the best server's latency
    // are drawn in the theme's colours at start and after each live switch.
    void statusColoursFollowTheTheme_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::dark()});
    }
    void statusColoursFollowTheTheme() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        QQuickItem *list = app.waitFor(QStringLiteral("proxyList"), 20000);
        QQuickItem *best = app.waitFor(QStringLiteral("bestServerCard"));
        QVERIFY(list && best);
        app.click(app.waitFor(QStringLiteral("bestRunButton")));
        QTRY_VERIFY_WITH_TIMEOUT(shownOnScreen(childNamed(best, QStringLiteral("bestResult"))), 30000);

        const auto check = [&](bool dark, const QString &when) {
            QVERIFY(bringInto(app, list, best));
            checkBestColour(app, best, dark, when);
            if (QTest::currentTestFailed())
                return;
            QQuickItem *card = pingableCard(app, list, QStringLiteral("proxyCard"), true);
            QVERIFY2(card, "no reachable proxy card");
            QVERIFY(probeUntil(app, list, card, 2));
            checkCardColours(app, card, dark, when);
        };
        const bool startDark = state.theme == QStringLiteral("Dark");
        check(startDark, QStringLiteral("at start"));
        // Live switches, there and back.
        for (bool dark : {!startDark, startDark}) {
            if (QTest::currentTestFailed())
                return;
            switchTheme(app, dark ? QStringLiteral("Dark") : QStringLiteral("Light"), QStringLiteral("tab0"));
            check(dark, dark ? QStringLiteral("after switching to Dark")
                             : QStringLiteral("after switching to Light"));
        }
    }

    // At every width the window allows, every control of a proxy card and a V2Ray card lies
    // inside its card, with the probe history at its longest.
    void cardsFitAtEveryWidth_data() {
        addStateRows({JourneyState::narrow(), JourneyState::installedLight(), JourneyState::wide()});
    }
    void cardsFitAtEveryWidth() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        const QStringList common = {QStringLiteral("favoriteHeart"),  QStringLiteral("pingChip"),
                                    QStringLiteral("stabilityStrip"), QStringLiteral("stabilityText"),
                                    QStringLiteral("sparkline"),      QStringLiteral("moodFace"),
                                    QStringLiteral("vote_plus"),      QStringLiteral("vote_minus"),
                                    QStringLiteral("copyButton"),     QStringLiteral("qrButton")};
        const QStringList proxyControls =
            common + QStringList{QStringLiteral("address"), QStringLiteral("secret"),
                                 QStringLiteral("portChip"), QStringLiteral("launchButton")};
        const QStringList v2rayControls =
            common + QStringList{QStringLiteral("typeLabel"), QStringLiteral("badge"),
                                 QStringLiteral("endpoint"), QStringLiteral("countryChip")};
        // The state's width, then the other extreme, then back: each layout twice, and the
        // narrowest width the window allows in every row.
        const int other = state.width == 340 ? 1280 : 340;
        const QList<int> widths = {state.width, other, state.width};

        QQuickItem *proxyList = app.waitFor(QStringLiteral("proxyList"), 20000);
        QQuickItem *proxy = pingableCard(app, proxyList, QStringLiteral("proxyCard"), false);
        QVERIFY(proxy);
        QVERIFY(probeUntil(app, proxyList, proxy, 24));
        QTRY_VERIFY(shownOnScreen(childNamed(proxy, QStringLiteral("stabilityStrip"))));
        for (int width : widths) {
            app.resize(width, state.height);
            checkFits(app, proxy, proxyControls, QStringLiteral("proxy card at %1 px").arg(width));
            if (QTest::currentTestFailed())
                return;
        }

        app.click(app.waitFor(QStringLiteral("tab1")));
        QQuickItem *v2rayList = app.waitFor(QStringLiteral("v2rayList"), 20000);
        QQuickItem *v2ray = pingableCard(app, v2rayList, QStringLiteral("v2rayCard"), false);
        QVERIFY(v2ray);
        QVERIFY(probeUntil(app, v2rayList, v2ray, 24));
        for (int width : widths) {
            app.resize(width, state.height);
            checkFits(app, v2ray, v2rayControls, QStringLiteral("V2Ray card at %1 px").arg(width));
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The header logo is drawn at 34, titles are not cut, and with an update offered the
    // banner pushes the screen down: sort and refresh take clicks and work while it shows.
    void headerAndUpdateBanner_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::dark(), JourneyState::persian(),
                      JourneyState::narrow(), JourneyState::wide()});
    }
    void headerAndUpdateBanner() {
        QFETCH(JourneyState, state);
        m_home->service().setUpdateState(CatalogueServer::UpdateState::optional);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        QQuickItem *servers = screenOf(app, QStringLiteral("serversScreen"));
        QVERIFY(servers);
        QQuickItem *banner = app.waitFor(QStringLiteral("updateBanner"), 20000);
        QVERIFY(banner);
        QQuickItem *sort = childNamed(servers, QStringLiteral("sortMenuButton"));
        QQuickItem *refresh = childNamed(servers, QStringLiteral("refreshButton"));
        QQuickItem *logo = childNamed(servers, QStringLiteral("headerLogo"));
        QVERIFY(sort && refresh && logo);
        app.waitFrame();

        QCOMPARE(JourneyApp::sceneRect(logo).size(), QSizeF(34, 34));
        for (QQuickItem *item : {sort, refresh, logo}) {
            QVERIFY2(!JourneyApp::sceneRect(item).intersects(JourneyApp::sceneRect(banner)),
                     qPrintable(item->objectName() + QStringLiteral(" lies under the update banner")));
            QVERIFY(app.insideWindow(item));
        }
        QVERIFY(!childNamed(servers, QStringLiteral("headerSubtitle"))->property("truncated").toBool());

        // The sort menu opens and sets the order, twice, with the banner up.
        for (int order : {1, 2}) {
            app.click(sort);
            QTRY_VERIFY2(app.popupShown(QStringLiteral("sortMenu")), "the sort menu did not open");
            app.click(app.waitFor(QStringLiteral("sort_%1").arg(order)));
            QTRY_VERIFY(app.popupGone(QStringLiteral("sortMenu")));
            QTRY_COMPARE(sort->property("current").toInt(), order);
        }
        // Refresh reloads the list, twice.
        QSignalSpy requests(&m_home->service(), &CatalogueServer::requestLogged);
        for (int round = 0; round < 2; ++round) {
            requests.clear();
            app.click(refresh);
            QTRY_VERIFY2(std::any_of(requests.cbegin(), requests.cend(),
                                     [](const QList<QVariant> &args) {
                                         return args.value(0).toString().contains(
                                             QStringLiteral("/api/proxies"));
                                     }),
                         qPrintable(QStringLiteral("refresh %1 asked for no page").arg(round)));
            // A reload still running takes no second one.
            QTRY_VERIFY(!app.find(QStringLiteral("serverListView"))->property("loading").toBool());
        }
        QVERIFY(banner->isVisible());

        // Closing the banner gives its room back to the screen.
        const qreal sortTop = JourneyApp::sceneRect(sort).top();
        app.click(childNamed(banner, QStringLiteral("closeBanner")));
        QTRY_VERIFY(!banner->isVisible());
        QTRY_VERIFY(JourneyApp::sceneRect(sort).top() < sortTop);
        QVERIFY(app.insideWindow(sort));

        // The V2Ray header: the logo at 34, title and subtitle beside it, clear of the list.
        app.click(app.waitFor(QStringLiteral("tab1")));
        QQuickItem *v2ray = screenOf(app, QStringLiteral("v2rayScreen"));
        QVERIFY(v2ray);
        app.waitFor(QStringLiteral("v2rayCard"), 20000);
        app.waitFrame();
        QQuickItem *vLogo = childNamed(v2ray, QStringLiteral("headerLogo"));
        QQuickItem *title = childNamed(v2ray, QStringLiteral("headerTitle"));
        QQuickItem *subtitle = childNamed(v2ray, QStringLiteral("headerSubtitle"));
        QQuickItem *header = childNamed(v2ray, QStringLiteral("header"));
        QVERIFY(vLogo && title && subtitle && header);
        QCOMPARE(JourneyApp::sceneRect(vLogo).size(), QSizeF(34, 34));
        QVERIFY(!title->property("truncated").toBool());
        const QRectF logoRect = JourneyApp::sceneRect(vLogo);
        const QRectF titleRect = JourneyApp::sceneRect(title);
        const QRectF subtitleRect = JourneyApp::sceneRect(subtitle);
        // Beside the logo: the title starts no lower than the logo's middle.
        QVERIFY2(titleRect.top() <= logoRect.center().y(),
                 qPrintable(QStringLiteral("title top %1, logo %2–%3")
                                .arg(titleRect.top())
                                .arg(logoRect.top())
                                .arg(logoRect.bottom())));
        QVERIFY(!titleRect.intersects(logoRect) && !subtitleRect.intersects(logoRect));
        QVERIFY(JourneyApp::inside(title, header) && JourneyApp::inside(subtitle, header));
        const QList<QQuickItem *> cards = childrenNamed(v2ray, QStringLiteral("v2rayCard"));
        qreal firstTop = 1e9;
        for (QQuickItem *c : cards)
            if (shownOnScreen(c))
                firstTop = std::min(firstTop, JourneyApp::sceneRect(c).top());
        QVERIFY2(firstTop - subtitleRect.bottom() >= 12,
                 qPrintable(QStringLiteral("subtitle ends at %1, first card at %2")
                                .arg(subtitleRect.bottom())
                                .arg(firstTop)));
    }

    // Country flags and the globe on V2Ray cards are drawn in colour.
    void flagsAreDrawnInColour_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::dark()});
    }
    void flagsAreDrawnInColour() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        for (int round = 0; round < 2; ++round) {
            app.click(app.waitFor(QStringLiteral("tab1")));
            app.waitFor(QStringLiteral("v2rayCard"), 20000);
            QQuickItem *list = app.waitFor(QStringLiteral("v2rayList"));
            // The chips on screen that start with a flag or the globe; cards arrive and settle
            // in their order over a moment, so look until some are there.
            QList<QQuickItem *> flagChips;
            const auto collect = [&] {
                flagChips.clear();
                for (QQuickItem *chip : app.findAll(QStringLiteral("countryChip"))) {
                    const QString text = JourneyApp::shownText(chip);
                    if (shownOnScreen(chip) && JourneyApp::inside(chip, list) && !text.isEmpty() &&
                        text.at(0).isHighSurrogate())
                        flagChips << chip;
                }
                return !flagChips.isEmpty();
            };
            QVERIFY2(QTest::qWaitFor(collect, 10000), "no chip with a flag or the globe on screen");
            for (QQuickItem *chip : std::as_const(flagChips)) {
                // Cards fade in; a frame caught during that is pale, so look until it settles.
                QTRY_VERIFY2_WITH_TIMEOUT(
                    colourfulPixels(app.grab(), chip) >= 12,
                    qPrintable(
                        QStringLiteral("\"%1\" is drawn without colour").arg(JourneyApp::shownText(chip))),
                    10000);
            }
            app.click(app.waitFor(QStringLiteral("tab0")));
        }
    }

    // Settings: Theme and Language 10 apart, the switch flush with the row's end and drawn
    // on and off; Troubleshooting's Run check is a full-width filled button that works.
    void settingsAndTroubleshootingLayout_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::dark(), JourneyState::persian(),
                      JourneyState::narrow(), JourneyState::wide()});
    }
    void settingsAndTroubleshootingLayout() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        const OmbrelPalette palette =
            state.theme == QStringLiteral("Dark") ? OmbrelTheme::dark() : OmbrelTheme::light();
        const bool rtl = state.locale == QStringLiteral("fa");
        app.click(app.waitFor(QStringLiteral("tab4")));
        QQuickItem *flick = app.waitFor(QStringLiteral("moreFlickable"));
        QQuickItem *themeCard = app.waitFor(QStringLiteral("themeCard"));
        QQuickItem *language = app.waitFor(QStringLiteral("rowLanguage"));
        QCOMPARE(JourneyApp::sceneRect(language).top() - JourneyApp::sceneRect(themeCard).bottom(), 10.0);

        QQuickItem *push = app.waitFor(QStringLiteral("rowPush"));
        QQuickItem *about = app.waitFor(QStringLiteral("rowAbout"));
        QVERIFY(scrollIntoView(app, flick, about));
        QVERIFY(scrollIntoView(app, flick, push));
        QQuickItem *toggle = childNamed(push, QStringLiteral("switch"));
        QQuickItem *chevron = childNamed(about, QStringLiteral("chevron"));
        QVERIFY(toggle && chevron);
        const auto endGap = [rtl](QQuickItem *item, QQuickItem *row) {
            const QRectF i = JourneyApp::sceneRect(item);
            const QRectF r = JourneyApp::sceneRect(row);
            return rtl ? i.left() - r.left() : r.right() - i.right();
        };
        QVERIFY2(std::abs(endGap(toggle, push) - endGap(chevron, about)) <= 1,
                 qPrintable(QStringLiteral("switch %1 from the row's end, chevron %2")
                                .arg(endGap(toggle, push))
                                .arg(endGap(chevron, about))));
        // On, then off: the track's far side is drawn in the primary colour only while on.
        const bool wasOn = toggle->property("checked").toBool();
        for (bool on : {!wasOn, wasOn}) {
            app.click(toggle);
            QTRY_COMPARE(toggle->property("checked").toBool(), on);
            QTest::qWait(200); // the thumb's slide
            const qreal side = rtl ? toggle->width() - 6 : 6;
            const QColor track = app.colourAt(toggle, QPointF(side, toggle->height() / 2));
            const QColor expected = on ? palette.scheme.primary : palette.raisedSurface;
            QVERIFY2(sameColour(track, expected, 8),
                     qPrintable(QStringLiteral("switch %1 drawn %2").arg(on ? "on" : "off", hex(track))));
        }

        // Troubleshooting, opened twice: Run check spans the card's content and runs.
        for (int round = 0; round < 2; ++round) {
            QQuickItem *row = app.waitFor(QStringLiteral("rowTroubleshooting"));
            QVERIFY(scrollIntoView(app, flick, row));
            app.click(row);
            QQuickItem *button = app.waitFor(QStringLiteral("runCheckButton"));
            QQuickItem *status = app.waitFor(QStringLiteral("statusLine"));
            QVERIFY(button && status);
            QTRY_VERIFY(!app.find(QStringLiteral("router"))->property("busy").toBool());
            app.waitFrame();
            const QRectF b = JourneyApp::sceneRect(button);
            const QRectF s = JourneyApp::sceneRect(status);
            QVERIFY2(std::abs(b.left() - s.left()) <= 0.5 && std::abs(b.right() - s.right()) <= 0.5,
                     qPrintable(QStringLiteral("Run check %1–%2, content %3–%4")
                                    .arg(b.left())
                                    .arg(b.right())
                                    .arg(s.left())
                                    .arg(s.right())));
            // The pointer that clicked the row rests where the button now is: moved off it,
            // the button shows its resting fill (a slow machine delivers the hover first).
            QTest::mouseMove(app.window(), QPoint(2, app.window()->height() - 2));
            QColor fill;
            QTRY_VERIFY2_WITH_TIMEOUT(
                sameColour(fill = app.colourAt(button, QPointF(8, button->height() / 2)),
                           palette.scheme.primary),
                qPrintable(QStringLiteral("Run check drawn %1").arg(hex(fill))), 10000);
            const QString verify = AppTranslations::text(QStringLiteral("troubleshooting.verify"));
            QCOMPARE(JourneyApp::shownText(status), verify);
            app.click(button);
            QTRY_VERIFY_WITH_TIMEOUT(
                JourneyApp::shownText(status) != verify &&
                    JourneyApp::shownText(status) !=
                        AppTranslations::text(QStringLiteral("troubleshooting.checking")),
                15000);
            app.key(Qt::Key_Escape);
            QTRY_VERIFY(app.find(QStringLiteral("runCheckButton")) == nullptr ||
                        !shownOnScreen(app.find(QStringLiteral("runCheckButton"))));
        }
    }

    // Icon-only buttons show a tooltip in the theme's colours and the current language,
    // placed clear of the button and its neighbours, every time they are hovered.
    void tooltipsAreThemed_data() {
        addStateRows({JourneyState::installedLight(), JourneyState::dark(), JourneyState::persian()});
    }
    void tooltipsAreThemed() {
        QFETCH(JourneyState, state);
        m_home->prepare(state);
        JourneyApp app(*m_home, state);
        QVERIFY(app.waitForShell());
        const OmbrelPalette palette =
            state.theme == QStringLiteral("Dark") ? OmbrelTheme::dark() : OmbrelTheme::light();
        QQuickItem *servers = screenOf(app, QStringLiteral("serversScreen"));
        QQuickItem *sort = childNamed(servers, QStringLiteral("sortMenuButton"));
        QQuickItem *refresh = childNamed(servers, QStringLiteral("refreshButton"));
        QQuickItem *logo = childNamed(servers, QStringLiteral("headerLogo"));
        QQuickItem *list = app.waitFor(QStringLiteral("proxyList"), 20000);
        QQuickItem *card = pingableCard(app, list, QStringLiteral("proxyCard"), false);
        QVERIFY(sort && refresh && logo && card);
        QQuickItem *copy = childNamed(card, QStringLiteral("copyButton"));
        QQuickItem *qr = childNamed(card, QStringLiteral("qrButton"));
        QQuickItem *launch = childNamed(card, QStringLiteral("launchButton"));
        QVERIFY(app.insideWindow(copy));

        struct Case {
            QQuickItem *button;
            QString key;
            QList<QQuickItem *> neighbours;
        };
        const QList<Case> cases = {{refresh, QStringLiteral("servers.refresh"), {sort, logo}},
                                   {sort, QStringLiteral("sort.label"), {refresh, logo}},
                                   {copy, QStringLiteral("common.copy"), {qr, launch}},
                                   {refresh, QStringLiteral("servers.refresh"), {sort, logo}}};
        for (const Case &c : cases) {
            hoverNothing(app);
            QTRY_VERIFY(app.popupGone(QStringLiteral("toolTip")));
            hover(app, c.button);
            QTRY_VERIFY2(app.popupShown(QStringLiteral("toolTip")), qPrintable(c.key));
            QQuickItem *tip = app.find(QStringLiteral("toolTip"));
            QQuickItem *text = app.find(QStringLiteral("toolTipText"));
            QQuickItem *background = app.find(QStringLiteral("toolTipBackground"));
            QVERIFY(tip && text && background);
            QTest::qWait(200); // the fade-in
            QCOMPARE(JourneyApp::shownText(text), AppTranslations::text(c.key));
            const QRectF r = JourneyApp::sceneRect(background);
            QVERIFY(app.insideWindow(background));
            for (QQuickItem *other : QList<QQuickItem *>{c.button} + c.neighbours)
                QVERIFY2(!r.intersects(JourneyApp::sceneRect(other)),
                         qPrintable(c.key + QStringLiteral(" tooltip covers ") + other->objectName()));
            const QColor drawn =
                app.colourAt(background, QPointF(background->width() - 4, background->height() / 2));
            QVERIFY2(sameColour(drawn, palette.raisedSurface, 6),
                     qPrintable(c.key + QStringLiteral(" tooltip drawn ") + hex(drawn)));
        }
        hoverNothing(app);
        QTRY_VERIFY(app.popupGone(QStringLiteral("toolTip")));
    }
};

QTEST_MAIN(TestJourneyVisuals)
#include "tst_journey_visuals.moc"

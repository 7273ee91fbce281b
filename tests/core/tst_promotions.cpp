/*
 * Runs the promotions controller on a list placed in Static::ads, over a fake platform and a
 * preference store. A case that needs a controller fills Static::ads first, since makePromotions
 * reads it in through refresh, then asks for a notice or opens a link. Results are read from the
 * model and signals, from the URLs the fake launcher was given and from the stored list of seen
 * notices. Impression reports end in recordReport, which keeps their ids in g_reported. init
 * empties that list and builds a new fixture, so neither reports nor a failure setting pass from
 * one case to the next.
 */
#include "client/static.h"
#include "controllers/promotions.h"
#include "fake_platform.h"
#include "platform/pref_keys.h"
#include "platform/pref_store.h"
#include "process_fixture.h"
#include "services/in_app_notice_service.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Kept at file scope because recordReport is passed as a plain function and has no object to hold
// state. Ids stay in call order, repeats included, so tests can count reports as well as identify
// them.
QList<qint64> g_reported;
bool g_failReports = false;

// A QCoro task starts at once and nothing here suspends, so the id is recorded before the call
// returns. The exception is held in the task and reaches the caller only when it awaits the
// result.
QCoro::Task<bool> recordReport(qint64 id) {
    // Recorded before the failure check, so an attempt that fails still counts.
    g_reported << id;
    if (g_failReports)
        throw std::runtime_error("service down");
    co_return true;
}

// Ads is filled by position and its members run in another order than these parameters: link is
// third here and last there. Several are strings, so a swap would compile without complaint.
Ads ad(qint64 id, const QString &type, const QString &link = {}, bool isInline = false,
       const QString &des = {}, const QString &image = {}) {
    return Ads{id, type, image, isInline, des, link};
}

} // namespace

// Lets a QVariant carry an Ads, which the data tables need for their Ads columns and QFETCH. It
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Ads)

class TestPromotions : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessFixture> m_fixture;
    // Both pointers borrow from the fixture: init sets them once it exists and cleanup clears them
    // before it goes.
    PrefStore *m_prefs = nullptr;
    FakePlatform *m_platform = nullptr;

    // Static::ads must hold the case's list before this call; a later change to it needs another
    // refresh to be picked up.
    static std::unique_ptr<Promotions> makePromotions() {
        auto p = std::make_unique<Promotions>();
        p->setImpressionSender(&recordReport);
        p->refresh();
        return p;
    }
    // Reads through the model's role as a view would, so the result shows row order.
    static QList<qint64> homeIds(Promotions &p) {
        QList<qint64> ids;
        for (int row = 0; row < p.homeModel()->rowCount(); ++row)
            ids << p.homeModel()->index(row).data(PromotionListModel::IdRole).toLongLong();
        return ids;
    }
    // The fallback text tells a key that was never written from one that holds an empty string.
    QString seen() const { return m_prefs->getString(PrefKeys::seenNotices.key()).value_or("<absent>"); }

    // One start of the application as far as the notice goes: a fresh Promotions, the servers
    // screen asks once, and the user closes whatever dialog appears.
    std::optional<qint64> oneStart(bool userClosesIt = true) {
        // Nothing in memory survives from an earlier call, so only the stored preference can stop
        // a notice from being repeated.
        auto p = makePromotions();
        QObject screen;
        QSignalSpy requested(p.get(), &Promotions::noticeRequested);
        p->showNoticeIfAny(&screen);
        if (requested.isEmpty())
            return std::nullopt;
        // The second signal argument is the map of notice fields; the id is taken from there
        // because the dialog has to hand it back on closing.
        const qint64 id = requested.first().at(1).toMap().value("id").toLongLong();
        // Skipping this stands for a run that ends with the dialog still open.
        if (userClosesIt)
            p->noticeClosed(id);
        return id;
    }

private Q_SLOTS:
    void init() {
        m_fixture = std::make_unique<ProcessFixture>(ProcessFixture::Options{.fakePlatform = true});
        m_prefs = m_fixture->prefs();
        m_platform = &m_fixture->platform();
        // Covers the schemes of the links the tables expect to see launched; file and javascript
        // are left out.
        m_platform->launcher->openableSchemes = {"https", "http", "tg"};
        g_reported.clear();
        g_failReports = false;
    }
    void cleanup() {
        m_prefs = nullptr;
        m_platform = nullptr;
        m_fixture.reset();
    }

    void homeHoldsTheHomePromotionsInOrder() {
        // Ids are out of numeric order to show that list order counts: 9 stays ahead of 5. Type
        // matching is exact, so "Home" (id 6) is left out.
        Static::ads = {ad(4, "popup"), ad(9, "home"), ad(2, "banner"), ad(5, "home"), ad(6, "Home")};
        auto p = makePromotions();
        // Stays attached through the later refreshes and fails the test if the model's row signals
        // do not fit its contents.
        QAbstractItemModelTester tester(p->homeModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(homeIds(*p), (QList<qint64>{9, 5}));
        QVERIFY(p->hasHome());

        // Only what is new to the list changes; the rows already there stay.
        QSignalSpy reset(p->homeModel(), &QAbstractItemModel::modelReset);
        QSignalSpy hasHome(p.get(), &Promotions::hasHomeChanged);
        // From {9, 5} to {5, 9, 11}: two rows trade places and one is new. There were home
        // promotions before and after, so hasHomeChanged must stay quiet.
        Static::ads = {ad(5, "home"), ad(9, "home"), ad(11, "home")};
        p->refresh();
        QCOMPARE(homeIds(*p), (QList<qint64>{5, 9, 11}));
        QVERIFY(reset.isEmpty());
        QVERIFY(hasHome.isEmpty());

        // The list empties, so the flag flips once; a count of 1 also proves the refresh before it
        // added no signal.
        Static::ads = {ad(4, "popup")};
        p->refresh();
        QVERIFY(!p->hasHome());
        QCOMPARE(hasHome.size(), 1);
    }

    // des and image are the raw fields, the other two columns what the roles give back. Text loses
    // white space at its ends but keeps inner line breaks, and an image that is not http or https
    // comes out empty.
    void slideFields_data() {
        QTest::addColumn<QString>("des");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("imageShown");
        QTest::newRow("plain") << "Fast servers"
                               << "https://cdn.example.com/a.png"
                               << "Fast servers"
                               << "https://cdn.example.com/a.png";
        QTest::newRow("white space") << "  \n Two lines\nhere \t"
                                     << " http://cdn.example.com/b.jpg "
                                     << "Two lines\nhere"
                                     << "http://cdn.example.com/b.jpg";
        QTest::newRow("blank") << "   "
                               << ""
                               << ""
                               << "";
        QTest::newRow("local file") << "x"
                                    << "file:///etc/passwd"
                                    << "x"
                                    << "";
        QTest::newRow("resource") << "x"
                                  << "qrc:/assets/images/ombrel_logo.png"
                                  << "x"
                                  << "";
        QTest::newRow("bare path") << "x"
                                   << "/home/user/a.png"
                                   << "x"
                                   << "";
    }
    void slideFields() {
        QFETCH(QString, des);
        QFETCH(QString, image);
        Static::ads = {ad(1, "home", "https://example.com", true, des, image)};
        auto p = makePromotions();
        const QModelIndex row = p->homeModel()->index(0);
        QTEST(row.data(PromotionListModel::DescriptionRole).toString(), "description");
        // A description of blanks only counts as none, matching the empty text in that row.
        QCOMPARE(row.data(PromotionListModel::HasDescriptionRole).toBool(), !des.trimmed().isEmpty());
        QTEST(row.data(PromotionListModel::ImageRole).toString(), "imageShown");
        QCOMPARE(row.data(PromotionListModel::IsInlineRole).toBool(), true);
    }

    // Home and banner entries are passed over, so the starts give 7, then 9, then nothing, while
    // the stored text grows from "7" to "7,9".
    void eachNoticeIsShownOnceInListOrder() {
        Static::ads = {ad(3, "home"), ad(7, "popup"), ad(5, "banner"), ad(9, "popup")};
        QCOMPARE(oneStart(), std::optional<qint64>(7));
        QCOMPARE(seen(), QString("7"));
        QCOMPARE(oneStart(), std::optional<qint64>(9));
        QCOMPARE(seen(), QString("7,9"));
        QCOMPARE(oneStart(), std::nullopt);
        QCOMPARE(seen(), QString("7,9"));
    }

    // An id is stored on closing, not on showing. The first start leaves the key absent, so the
    // second offers 7 again instead of moving on to 9.
    void aNoticeNeverClosedComesBack() {
        Static::ads = {ad(7, "popup"), ad(9, "popup")};
        QCOMPARE(oneStart(false), std::optional<qint64>(7));
        QCOMPARE(seen(), QString("<absent>"));
        QCOMPARE(oneStart(), std::optional<qint64>(7));
    }

    void atMostOneNoticePerRun() {
        Static::ads = {ad(7, "popup"), ad(9, "popup")};
        auto p = makePromotions();
        QObject screen;
        QSignalSpy requested(p.get(), &Promotions::noticeRequested);
        p->showNoticeIfAny(&screen);
        // Closing twice must not store "7,7". Notice 9 is still unseen, yet the next request in
        // this run gets nothing.
        p->noticeClosed(7);
        p->noticeClosed(7);
        p->showNoticeIfAny(&screen);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(seen(), QString("7"));
    }

    // A null view and one whose "visible" property is false are both refused, without spending the
    // run's one notice. A plain QObject has no such property and counts as shown.
    void noNoticeForAViewNoLongerShown() {
        Static::ads = {ad(7, "popup")};
        auto p = makePromotions();
        QSignalSpy requested(p.get(), &Promotions::noticeRequested);
        p->showNoticeIfAny(nullptr);
        QObject hidden;
        hidden.setProperty("visible", false);
        p->showNoticeIfAny(&hidden);
        QVERIFY(requested.isEmpty());
        // Not used up: a view on screen still gets it.
        QObject shown;
        p->showNoticeIfAny(&shown);
        QCOMPARE(requested.size(), 1);
    }

    void noticeFields_data() {
        QTest::addColumn<Ads>("notice");
        QTest::addColumn<QVariantMap>("fields");
        QTest::newRow("everything") << ad(7, "popup", "https://example.com/x", false, " Hello ",
                                          "https://cdn.example.com/i.png")
                                    << QVariantMap{{"id", 7},
                                                   {"image", "https://cdn.example.com/i.png"},
                                                   {"description", "Hello"},
                                                   {"hasLink", true}};
        // Blank fields come out as empty text, and a link of two spaces gives hasLink false.
        QTest::newRow("nothing but close")
            << ad(8, "popup", "  ", false, "", " ")
            << QVariantMap{{"id", 8}, {"image", ""}, {"description", ""}, {"hasLink", false}};
    }
    void noticeFields() {
        QFETCH(Ads, notice);
        QFETCH(QVariantMap, fields);
        const QVariantMap got = Promotions::noticeFields(notice);
        // Comparing the keys first catches a field too many or too few. The values are then
        // compared as text, so an int 7 in the table equals a 64-bit id.
        QCOMPARE(got.keys(), fields.keys());
        for (const QString &key : fields.keys())
            QCOMPARE(got.value(key).toString(), fields.value(key).toString());
    }

    // "Learn more" on a slide: the link opens through the link policy and every opening is
    // reported; the notice's is reported once per display, and only when it has a link.
    void openingReportsTheImpression_data() {
        QTest::addColumn<Ads>("promotion");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QStringList>("launched");
        QTest::addColumn<QList<qint64>>("reported");
        QTest::newRow("home, web link") << ad(4, "home", "https://example.com/p") << 1
                                        << QStringList{"https://example.com/p"} << QList<qint64>{4};
        // Each press on a slide launches and reports again, whereas the popup row with two presses
        // expects one launch and one report.
        QTest::newRow("home, pressed twice")
            << ad(4, "home", "https://example.com/p") << 2
            << QStringList{"https://example.com/p", "https://example.com/p"} << QList<qint64>{4, 4};
        QTest::newRow("home, inline")
            << ad(4, "home", "https://example.com/p", true) << 1 << QStringList{} << QList<qint64>{4};
        // A slide is reported even without a link to open; the popup with a blank link further
        // down is not.
        QTest::newRow("home, empty link") << ad(4, "home", "") << 1 << QStringList{} << QList<qint64>{4};
        QTest::newRow("home, local program")
            << ad(4, "home", "file:///usr/bin/xterm") << 1 << QStringList{} << QList<qint64>{4};
        QTest::newRow("home, telegram") << ad(4, "home", "tg://resolve?domain=ombrel") << 1
                                        << QStringList{"tg://resolve?domain=ombrel"} << QList<qint64>{4};
        QTest::newRow("popup, web link") << ad(7, "popup", "https://example.com/n") << 2
                                         << QStringList{"https://example.com/n"} << QList<qint64>{7};
        QTest::newRow("popup, no link") << ad(7, "popup", "  ") << 1 << QStringList{} << QList<qint64>{};
        // The link is refused but exists, so the impression is still reported.
        QTest::newRow("popup, script")
            << ad(7, "popup", "javascript:alert(1)") << 1 << QStringList{} << QList<qint64>{7};
    }
    void openingReportsTheImpression() {
        QFETCH(Ads, promotion);
        QFETCH(int, presses);
        QFETCH(QStringList, launched);
        QFETCH(QList<qint64>, reported);
        Static::ads = {promotion};
        auto p = makePromotions();
        QObject screen;
        // openNotice works only for a notice that was requested before. In the home rows there is
        // no popup, so this call does nothing.
        p->showNoticeIfAny(&screen);
        for (int i = 0; i < presses; ++i) {
            if (promotion.type == "home") {
                p->openHome(&screen, promotion.id);
            } else {
                // The dialog closes before the link opens.
                p->noticeClosed(promotion.id);
                p->openNotice(&screen, promotion.id);
            }
        }
        QStringList opened;
        for (const QUrl &url : m_platform->launcher->launched)
            opened << url.toString();
        QCOMPARE(opened, launched);
        QCOMPARE(g_reported, reported);
    }

    // Being in Static::ads is not enough: id 7 is listed, yet openHome rejects it by type and
    // openNotice because it was never displayed. Neither may send a report.
    void unknownPromotionsOpenNothing() {
        Static::ads = {ad(4, "home", "https://example.com/p"), ad(7, "popup", "https://example.com/n")};
        auto p = makePromotions();
        QObject screen;
        p->openHome(&screen, 7);   // not a slide
        p->openNotice(&screen, 7); // never shown
        QVERIFY(m_platform->launcher->launched.isEmpty());
        QVERIFY(g_reported.isEmpty());
    }

    // An exception from the sender must not reach the caller or block later openings: two presses
    // give two attempted reports and two launches.
    void aFailedReportChangesNothing() {
        g_failReports = true;
        Static::ads = {ad(4, "home", "https://example.com/p")};
        auto p = makePromotions();
        QObject screen;
        p->openHome(&screen, 4);
        p->openHome(&screen, 4);
        QCOMPARE(g_reported, (QList<qint64>{4, 4}));
        QCOMPARE(m_platform->launcher->launched.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPromotions)
#include "tst_promotions.moc"

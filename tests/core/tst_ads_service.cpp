/*
 * Drives AdsService, which carries out what the user chooses to do with a link, against a faked
 * launcher, clipboard and share facility. Most tests give the service one request and then compare
 * what was launched, what was written to the clipboard and what the QML layer was asked to show,
 * the last collected by UiLog. FakePlatform is made before the service; a test that needs an
 * awkward launcher or clipboard then installs its own in place of the fake one. Those doubles hold
 * back an answer, refuse a launch or destroy the view in the middle of a write, so that the steps
 * after an interruption can be checked. Each request is also expected in the stored history,
 * before its outcome is known.
 */
#include "activity/format.h"
#include "activity/local_store.h"
#include "base/navigation.h"
#include "controllers/activity_controller.h"
#include "controllers/ads_service.h"
#include "fake_platform.h"
#include "platform/pref_store.h"
#include "process_fixture.h"
#include "services/url_openers.h"

#include <QtTest>

#include <coroutine>
#include <functional>
#include <utility>

namespace {

const QString tgLink = QStringLiteral("tg://proxy?server=1.2.3.4&port=443&secret=dd00");
// Holds "@", "?" and "#", which must reach the clipboard, the QR view and the share sheet
// unchanged.
const QString vlessLink = QStringLiteral("vless://0f1e2d3c@cdn.example.org:443?security=tls#DE");

// Everything the service asked the QML layer to show, as "<request> <details>"; requests for a
// view other than `view` are marked.
class UiLog : public QObject {
public:
    // Make it before the request, as signals sent earlier are lost. Listening also changes what
    // "share" does: with a receiver for shareRequested the service asks for the sheet, without one
    // it uses the platform's facility.
    UiLog(AdsService *service, QObject *view) : m_view(view) {
        connect(service, &AdsService::snackBarRequested, this,
                [this](QObject *c, const QString &key) { add(c, "snack " + key); });
        connect(service, &AdsService::dialogRequested, this,
                [this](QObject *c, const QString &kind, const QString &url) {
                    add(c, "dialog " + kind + " " + url);
                });
        connect(service, &AdsService::qrRequested, this,
                [this](QObject *c, const QString &url) { add(c, "qr " + url); });
        connect(service, &AdsService::shareRequested, this,
                [this](QObject *c, const QString &text) { add(c, "share " + text); });
    }
    QStringList seen;

private:
    // The context is only compared by address, never dereferenced, so a view that is already
    // deleted does no harm here. A null context counts as elsewhere.
    void add(QObject *context, const QString &what) {
        seen << (context == m_view ? what : "elsewhere " + what);
    }
    // Not owned; in some tests the view is destroyed before the log is.
    QObject *m_view;
};

// Holds every can-open question until open() is called, so a test can act in between.
class GatedLauncher : public UrlLauncher {
public:
    // Read after the resumption, so it may be set at any time before open(). Left false, a launch
    // ends in the fallback.
    bool answer = false;

    QCoro::Task<bool> canLaunch(QUrl) override {
        co_await Wait{this};
        co_return answer;
    }
    QCoro::Task<bool> launch(QUrl) override { co_return answer; }
    // The handle is taken out before resuming, so a second call finds nothing to do, and a
    // question asked during the resumption can store its own handle without losing it.
    void open() {
        if (auto h = std::exchange(m_waiting, {}))
            h.resume();
    }

private:
    // Always suspends: await_ready() says no, and await_suspend() leaves the handle with the
    // launcher and returns control to the caller. That is how perform() comes back while the
    // question is still open.
    struct Wait {
        GatedLauncher *launcher;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { launcher->m_waiting = h; }
        void await_resume() const noexcept {}
    };
    // Room for one waiting question; a second one before open() would replace the first, which
    // would then never be resumed.
    std::coroutine_handle<> m_waiting;
};

// Says it can open anything, then refuses to.
class RefusingLauncher : public UrlLauncher {
public:
    QList<QUrl> launched;
    QCoro::Task<bool> canLaunch(QUrl) override { co_return true; }
    QCoro::Task<bool> launch(QUrl url) override {
        // Noted before refusing, so a test can tell a refused launch from one that was never
        // tried.
        launched << url;
        co_return false;
    }
};

// A clipboard that runs `during` while it is being written to.
class BusyClipboard : public FakeClipboard {
public:
    // May be left empty; setText() checks first, as calling an empty std::function throws.
    std::function<void()> during;
    void setText(const QString &text) override {
        if (during)
            during();
        // The base class records the text only after the hook has run, so whatever the hook
        // destroys is gone before the write is finished.
        FakeClipboard::setText(text);
    }
};

// Fully encoded, so that escapes are compared as they were sent; the default form would turn
// %C3%89 back into "É" and hide a difference.
QStringList urlTexts(const QList<QUrl> &urls) {
    QStringList out;
    for (const QUrl &u : urls)
        out << u.toString(QUrl::FullyEncoded);
    return out;
}

} // namespace

class TestAdsService : public QObject {
    Q_OBJECT

    std::unique_ptr<ProcessFixture> m_fixture;
    PrefStore *m_prefs = nullptr;

private Q_SLOTS:
    void init() {
        m_fixture = std::make_unique<ProcessFixture>();
        m_prefs = m_fixture->prefs();
    }
    void cleanup() {
        m_prefs = nullptr;
        m_fixture.reset();
    }

    // Every request is recorded at once, whatever becomes of it: through the activity
    // controller when there is one, straight into the store otherwise.
    void everyRequestIsRecorded_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("withController");
        QTest::addColumn<QString>("shown"); // how the history row names the action

        // Five kinds by two routes give ten rows, and both routes must store the same entry.
        for (bool withController : {true, false}) {
            const char *via = withController ? "controller" : "store";
            // No Telegram: the launch ends in the fallback and is still an applied profile.
            QTest::addRow("launch that fails, %s", via) << "launch" << withController << "Applied";
            QTest::addRow("copy, %s", via) << "copy" << withController << "Copied";
            QTest::addRow("share, %s", via) << "share" << withController << "Shared";
            QTest::addRow("qr, %s", via) << "qr" << withController << "QR shown";
            // A kind the service does not know starts no action but is recorded all the same, with
            // the kind as it was given.
            QTest::addRow("unknown kind, %s", via) << "open" << withController << "Applied";
        }
    }
    void everyRequestIsRecorded() {
        QFETCH(QString, kind);
        QFETCH(bool, withController);
        QFETCH(QString, shown);

        FakePlatform fake;
        ActivityController *controller = nullptr;
        if (withController)
            controller = ServiceLocator::put(new ActivityController);
        AdsService service;
        QObject view;
        // A lower bound for the time of the entry, taken just before the request.
        const qint64 before = ActivityEntry::nowMicros();

        service.perform(&view, kind, tgLink);

        // Read straight after perform() returns, with no event loop run in between, so the entry
        // has to be in the store by then.
        const QList<ActivityEntry> stored = LocalStore::instance().history();
        QCOMPARE(stored.size(), 1);
        const ActivityEntry &e = stored.first();
        QCOMPARE(e.kind, kind);
        QCOMPARE(e.url, tgLink);
        QCOMPARE(e.label, QString("1.2.3.4:443"));
        // Compared in milliseconds, so an entry whose microseconds were dropped still passes:
        // 5'400 before and 5'000 stored both give 5.
        QVERIFY(e.ts / 1000 >= before / 1000);
        QCOMPARE(kindLabel(e.kind), shown);
        if (controller)
            QCOMPARE(controller->history(), stored);
    }

    void recordedBeforeTheOutcomeIsKnown() {
        FakePlatform fake;
        auto gated = std::make_unique<GatedLauncher>();
        // The plain pointer is taken before ownership passes to Platform, which keeps the launcher
        // alive.
        GatedLauncher *launcher = gated.get();
        Platform::setUrlLauncher(std::move(gated));
        AdsService service;
        QObject view;

        service.perform(&view, "launch", tgLink);

        QCOMPARE(fake.clipboard->writes, QStringList{}); // the system has not answered yet
        QCOMPARE(LocalStore::instance().history().size(), 1);
        // Lets the suspended launch run to its end while the service and the view still exist.
        launcher->open();
    }

    void performStartsTheActionOfItsKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("handlers"); // schemes the system has an application for
        QTest::addColumn<QStringList>("launched");
        QTest::addColumn<QStringList>("clipboard");
        QTest::addColumn<QStringList>("ui");

        // Built like a UiLog entry, request then link with a space between; for an empty link the
        // trailing space is all that follows.
        const QString notFound = "dialog " + AdsService::telegramNotFoundDialog + " ";
        QTest::newRow("launch with Telegram") << "launch" << tgLink << QStringList{"tg"}
                                              << QStringList{tgLink} << QStringList{} << QStringList{};
        // Having some handler is not enough: "https" can be opened but "tg" cannot, so the link is
        // copied and the dialog explains it.
        QTest::newRow("launch without Telegram")
            << "launch" << tgLink << QStringList{"https"} << QStringList{} << QStringList{tgLink}
            << QStringList{notFound + tgLink};
        QTest::newRow("launch web link")
            << "launch"
            << "https://t.me/proxy?server=1.2.3.4&port=443" << QStringList{"https"}
            << QStringList{"https://t.me/proxy?server=1.2.3.4&port=443"} << QStringList{} << QStringList{};
        // The system has a handler for "file", so it is the scheme that keeps the link from being
        // launched, not the lack of an application. The next row shows the same for "javascript".
        QTest::newRow("launch file link with a file handler")
            << "launch"
            << "file:///tmp/x.desktop" << QStringList{"file"} << QStringList{}
            << QStringList{"file:///tmp/x.desktop"} << QStringList{notFound + "file:///tmp/x.desktop"};
        QTest::newRow("launch javascript")
            << "launch"
            << "javascript:alert(1)" << QStringList{"javascript"} << QStringList{}
            << QStringList{"javascript:alert(1)"} << QStringList{notFound + "javascript:alert(1)"};
        // An empty link takes the fallback like any other: the empty text is written and the
        // dialog is asked for.
        QTest::newRow("launch empty")
            << "launch"
            << "" << QStringList{"tg"} << QStringList{} << QStringList{""} << QStringList{notFound};
        QTest::newRow("copy") << "copy" << vlessLink << QStringList{"tg"} << QStringList{}
                              << QStringList{vlessLink} << QStringList{"snack card.copied"};
        QTest::newRow("share shows the sheet") << "share" << vlessLink << QStringList{} << QStringList{}
                                               << QStringList{} << QStringList{"share " + vlessLink};
        QTest::newRow("qr") << "qr" << vlessLink << QStringList{} << QStringList{} << QStringList{}
                            << QStringList{"qr " + vlessLink};
        // Nothing is launched, copied or shown, although Telegram is there; the request leaves
        // only its history entry.
        QTest::newRow("unknown kind")
            << "open" << tgLink << QStringList{"tg"} << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("kinds are case-sensitive")
            << "Copy" << tgLink << QStringList{"tg"} << QStringList{} << QStringList{} << QStringList{};
    }
    void performStartsTheActionOfItsKind() {
        QFETCH(QString, kind);
        QFETCH(QString, url);
        QFETCH(QStringList, handlers);
        QFETCH(QStringList, launched);
        QFETCH(QStringList, clipboard);
        QFETCH(QStringList, ui);

        FakePlatform fake;
        // The schemes for which the fake system reports an application.
        fake.launcher->openableSchemes = handlers;
        AdsService service;
        QObject view;
        UiLog log(&service, &view);

        service.perform(&view, kind, url);

        QCOMPARE(urlTexts(fake.launcher->launched), launched);
        QCOMPARE(fake.clipboard->writes, clipboard);
        QCOMPARE(log.seen, ui);
        QCOMPARE(fake.share->shared, QStringList{}); // the sheet, not the platform's facility
    }

    void telegramNotFoundBodyEndsWithTheLink() {
        // The link stands alone after a blank line, at the very end of the text.
        QCOMPARE(AdsService::telegramNotFoundBody(tgLink),
                 "We copied the link to your clipboard. Open Telegram and paste it to apply this connection "
                 "profile.\n\n" +
                     tgLink);
    }

    // Adding a UiLog here would change the result, since it listens for the share sheet and the
    // service would then ask for that instead.
    void shareWithoutASheetUsesThePlatformFacility() {
        FakePlatform fake;
        AdsService service; // nothing listens for the sheet
        QObject view;
        service.perform(&view, "share", vlessLink);
        QCOMPARE(fake.share->shared, QStringList{vlessLink});
    }

    // A view that is hidden or gone sees nothing; the clipboard is still written.
    void viewsNoLongerShownGetNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hidden"); // else no view at all
        QTest::addColumn<QStringList>("clipboard");
        // The link is copied for "launch", through its fallback, and for "copy"; "qr" does nothing
        // but show something, so without a visible view it has no effect besides the record.
        for (bool hidden : {true, false}) {
            const char *how = hidden ? "hidden view" : "no view";
            QTest::addRow("launch, %s", how) << "launch" << hidden << QStringList{tgLink};
            QTest::addRow("copy, %s", how) << "copy" << hidden << QStringList{tgLink};
            QTest::addRow("qr, %s", how) << "qr" << hidden << QStringList{};
        }
    }
    void viewsNoLongerShownGetNothing() {
        QFETCH(QString, kind);
        QFETCH(bool, hidden);
        QFETCH(QStringList, clipboard);

        FakePlatform fake;
        AdsService service;
        QObject view;
        // A dynamic property on a plain QObject plays the part of a QML item's `visible`. The
        // views in the other tests do not set it and count as shown.
        view.setProperty("visible", false);
        UiLog log(&service, &view);

        // With a null view any request would be logged as "elsewhere", so the empty log also rules
        // out requests sent without a context.
        service.perform(hidden ? &view : nullptr, kind, tgLink);

        QCOMPARE(fake.clipboard->writes, clipboard);
        QCOMPARE(log.seen, QStringList{});
    }

    void goneWhileTheSystemIsAsked_data() {
        QTest::addColumn<bool>("serviceGone"); // else the view is gone
        QTest::newRow("view gone") << false;
        QTest::newRow("service gone") << true;
    }
    void goneWhileTheSystemIsAsked() {
        QFETCH(bool, serviceGone);
        FakePlatform fake;
        auto gated = std::make_unique<GatedLauncher>();
        GatedLauncher *launcher = gated.get();
        Platform::setUrlLauncher(std::move(gated));
        auto service = std::make_unique<AdsService>();
        auto view = std::make_unique<QObject>();
        // Keeps only the address of the view. When the service goes first, its connections to the
        // log end with it.
        UiLog log(service.get(), view.get());

        // Returns while the launcher holds the question, leaving the rest of the launch suspended.
        service->perform(view.get(), "launch", tgLink);
        QCOMPARE(fake.clipboard->writes, QStringList{}); // still waiting for the answer
        if (serviceGone)
            service.reset();
        else
            view.reset();
        // Resumes the launch after its service or its view has been destroyed, so what follows the
        // question may use neither without checking that it is still there.
        launcher->open();

        // The link is still copied; nobody is left to explain it to.
        QCOMPARE(fake.clipboard->writes, QStringList{tgLink});
        QCOMPARE(log.seen, QStringList{});
    }

    void viewGoneDuringTheClipboardWriteGetsNoSnackBarOrDialog_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("copy") << "copy";
        QTest::newRow("launch fallback") << "launch";
    }
    void viewGoneDuringTheClipboardWriteGetsNoSnackBarOrDialog() {
        QFETCH(QString, kind);
        FakePlatform fake;
        auto busy = std::make_unique<BusyClipboard>();
        BusyClipboard *clipboard = busy.get();
        Platform::setClipboard(std::move(busy));
        AdsService service;
        // A plain pointer, because the view is deleted from inside the clipboard write and not at
        // the end of the scope.
        auto *view = new QObject;
        UiLog log(&service, view);
        // Runs within setText(), between the start of the action and its message. Setting the
        // pointer to null makes a second write harmless, as deleting null does nothing.
        clipboard->during = [&view] {
            delete view;
            view = nullptr;
        };

        service.perform(view, kind, tgLink);

        // Proves that the hook ran, and so that the view really vanished during the request.
        QVERIFY(!view);
        // Read from the busy clipboard, which has taken the place of the one in `fake`.
        QCOMPARE(clipboard->writes, QStringList{tgLink});
        QCOMPARE(log.seen, QStringList{});
    }

    void handlerThatRefusesTheLinkLeadsToTheFallback() {
        FakePlatform fake;
        auto refusing = std::make_unique<RefusingLauncher>();
        RefusingLauncher *launcher = refusing.get();
        Platform::setUrlLauncher(std::move(refusing));
        AdsService service;
        QObject view;
        UiLog log(&service, &view);

        service.perform(&view, "launch", tgLink);

        // The link was handed over once; the refusal is then treated like a missing application,
        // with the copy and the dialog.
        QCOMPARE(urlTexts(launcher->launched), QStringList{tgLink});
        QCOMPARE(fake.clipboard->writes, QStringList{tgLink});
        QCOMPARE(log.seen, QStringList{"dialog " + AdsService::telegramNotFoundDialog + " " + tgLink});
    }

    void shareSheetChoices_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QStringList>("handlers");
        QTest::addColumn<QStringList>("launched");
        QTest::addColumn<QStringList>("clipboard");
        QTest::addColumn<QStringList>("ui");

        const QString text = QStringLiteral("vless://id@h:443?a=1&b=2#Name É");
        // Each reserved character is escaped, and "É" as its two UTF-8 bytes. A bare "&" or "#"
        // would end the parameter early and cut the shared text short.
        const QString encoded = QStringLiteral("vless%3A%2F%2Fid%40h%3A443%3Fa%3D1%26b%3D2%23Name%20%C3%89");
        QTest::newRow("copy") << "copy" << QStringList{} << QStringList{} << QStringList{text}
                              << QStringList{"snack card.copied"};
        QTest::newRow("telegram") << "telegram" << QStringList{"tg"}
                                  << QStringList{"tg://msg_url?url=" + encoded} << QStringList{}
                                  << QStringList{};
        // A missing Telegram is explained in a dialog; a missing mail program, two rows down, only
        // brings the message that the link was copied. Both leave the text on the clipboard.
        QTest::newRow("telegram missing")
            << "telegram" << QStringList{"mailto"} << QStringList{} << QStringList{text}
            << QStringList{"dialog " + AdsService::telegramNotFoundDialog + " " + text};
        QTest::newRow("email") << "email" << QStringList{"mailto"} << QStringList{"mailto:?body=" + encoded}
                               << QStringList{} << QStringList{};
        QTest::newRow("no mail program") << "email" << QStringList{"tg"} << QStringList{} << QStringList{text}
                                         << QStringList{"snack card.copied"};
        // Neither of the two handlers is used, and nothing is copied or shown.
        QTest::newRow("unknown channel")
            << "fax" << QStringList{"tg", "mailto"} << QStringList{} << QStringList{} << QStringList{};
    }
    void shareSheetChoices() {
        QFETCH(QString, channel);
        QFETCH(QStringList, handlers);
        QFETCH(QStringList, launched);
        QFETCH(QStringList, clipboard);
        QFETCH(QStringList, ui);

        FakePlatform fake;
        fake.launcher->openableSchemes = handlers;
        AdsService service;
        QObject view;
        UiLog log(&service, &view);

        // The same text as in the table; the two must be changed together, or the expected
        // clipboard and links no longer match.
        service.shareVia(&view, channel, QStringLiteral("vless://id@h:443?a=1&b=2#Name É"));

        QCOMPARE(urlTexts(fake.launcher->launched), launched);
        QCOMPARE(fake.clipboard->writes, clipboard);
        QCOMPARE(log.seen, ui);
    }

    void launchUrl_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("handlers");
        QTest::addColumn<QString>("error"); // empty: launched

        QTest::newRow("web link") << "https://example.org/promo" << QStringList{"https"} << "";
        QTest::newRow("telegram channel") << "tg://resolve?domain=ombrel" << QStringList{"tg"} << "";
        QTest::newRow("no browser") << "https://example.org/promo" << QStringList{"tg"}
                                    << "Could not launch https://example.org/promo";
        // Refused although the system has a handler for "file".
        QTest::newRow("file link") << "file:///etc/passwd" << QStringList{"file"}
                                   << "Could not launch file:///etc/passwd";
        QTest::newRow("empty") << "" << QStringList{"https"} << "Could not launch ";
    }
    void launchUrl() {
        QFETCH(QString, link);
        QFETCH(QStringList, handlers);
        QFETCH(QString, error);

        FakePlatform fake;
        fake.launcher->openableSchemes = handlers;
        // "" when launched, else the error's message.
        const QString caught = QCoro::waitFor([](QString l) -> QCoro::Task<QString> {
            // The error comes out of the co_await, so it is caught inside a coroutine. The lambda
            // captures nothing and takes the link by value, which keeps the text in the
            // coroutine's own frame.
            try {
                // A plain false gets a word of its own that no row expects, so it is mistaken
                // neither for success nor for a thrown error.
                co_return co_await launchURL(l) ? QString() : QStringLiteral("refused");
            } catch (const LaunchError &e) {
                co_return e.message();
            }
        }(link));
        QCOMPARE(caught, error);
        // A failed link must not have reached the launcher at all.
        QCOMPARE(urlTexts(fake.launcher->launched), error.isEmpty() ? QStringList{link} : QStringList{});
    }

    void openBrowser_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("isInline");
        QTest::addColumn<QStringList>("pushed");
        QTest::addColumn<QStringList>("launched");

        // Inline links go to the route "/Web" with the address as its "link" argument, and the
        // launcher is left alone.
        QTest::newRow("inline") << "https://example.org/a" << true
                                << QStringList{"/Web https://example.org/a"} << QStringList{};
        // Dropped without a page, a launch or a message.
        QTest::newRow("inline javascript") << "javascript:alert(1)" << true << QStringList{} << QStringList{};
        QTest::newRow("outside") << "https://example.org/a" << false << QStringList{}
                                 << QStringList{"https://example.org/a"};
        // The fake system can open "ftp", as set in the test below, and still the link is not
        // launched.
        QTest::newRow("outside, cannot open")
            << "ftp://example.org/a" << false << QStringList{} << QStringList{};
        QTest::newRow("outside, empty") << "" << false << QStringList{} << QStringList{};
    }
    void openBrowser() {
        QFETCH(QString, link);
        QFETCH(bool, isInline);
        QFETCH(QStringList, pushed);
        QFETCH(QStringList, launched);

        FakePlatform fake;
        fake.launcher->openableSchemes = {"https", "ftp"};
        QObject navigator;
        // Gives the shared Navigation a navigator for the length of this test; the same object has
        // to be detached again, since the instance outlives it.
        Navigation::instance()->attach(&navigator);
        QStringList pushes;
        auto c = connect(Navigation::instance(), &Navigation::pushRequested, this,
                         [&](const QString &route, const QVariantMap &args) {
                             // A push without a "link" argument would show up as the route and a
                             // trailing space, and so fail the comparison.
                             pushes << route + " " + args.value("link").toString();
                         });
        AdsService service;
        QObject view;
        UiLog log(&service, &view);

        service.OpenBrowser(&view, link, isInline);

        // The lambda refers to the local `pushes`, so the connection must not outlive this
        // function. It is cut before the checks because a failing one returns at once.
        disconnect(c);
        Navigation::instance()->detach(&navigator);
        QCOMPARE(pushes, pushed);
        QCOMPARE(urlTexts(fake.launcher->launched), launched);
        QCOMPARE(log.seen, QStringList{}); // a failure is never shown
    }
};

QTEST_GUILESS_MAIN(TestAdsService)
#include "tst_ads_service.moc"

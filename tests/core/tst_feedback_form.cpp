// The feedback form: when it may be sent, what is sent, and what stays after a send.
#include "client/http_connection.h"
#include "client_fixture.h"
#include "controllers/feedback_form.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// Lets a CannedReply travel through a test data column and QFETCH. It has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CannedReply)

namespace {

// QSignalSpy::wait only notices a signal that comes after the call, so one already recorded has to
// be checked first, or the wait would run into its 30 second limit.
bool waitFor(QSignalSpy &spy) {
    return !spy.isEmpty() || spy.wait(30000);
}

} // namespace

// Each test drives a real form against a local HTTP server and checks both the form's state and
// the requests the server recorded.
class TestFeedbackForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The limit is eight characters, counted after white space is trimmed from both ends.
    void canSend_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("canSend");
        QTest::newRow("empty") << u""_s << false;
        QTest::newRow("blank") << u" \n\t "_s << false;
        QTest::newRow("seven") << u"abcdefg"_s << false;
        QTest::newRow("seven inside white space") << u"    abcdefg \n  "_s << false;
        QTest::newRow("eight") << u"abcdefgh"_s << true;
        QTest::newRow("eight inside white space") << u"\n abcdefgh\t"_s << true;
        // Trimmed to "abc defg", which is 3 + 1 + 4 = 8 characters with the blank inside.
        QTest::newRow("inner blank counts") << u" abc defg "_s << true;
        // Each of these takes two UTF-16 units, so the text is 14 units long yet still too short:
        // characters are counted, not units.
        QTest::newRow("seven wide characters") << u"😀😀😀😀😀😀😀"_s << false;
        QTest::newRow("eight Persian letters") << u"سلام دوست"_s << true;
    }
    void canSend() {
        QFETCH(QString, message);
        QFETCH(bool, canSend);
        FeedbackForm form;
        // Watches from before the text is set. A new form can't send, so a long enough text gives
        // one change and a short one gives none.
        QSignalSpy spy(&form, &FeedbackForm::canSendChanged);
        form.setMessage(message);
        QCOMPARE(form.canSend(), canSend);
        QCOMPARE(spy.size(), canSend ? 1 : 0);

        // A short message is never sent.
        if (!canSend) {
            // Calls _send directly, so the refusal is shown to lie in the coroutine itself: it
            // ends without an error, a finished signal or a request.
            TestHttpServer server;
            ClientFixture fixture(server.baseUrl());
            fixture.storeSessionToken(u"tok"_s);
            QSignalSpy finished(&form, &FeedbackForm::finished);
            QVERIFY(runTask(form._send()).ok());
            QVERIFY(finished.isEmpty());
            QVERIFY(server.requests.isEmpty());
        }
    }

    void successfulSendClearsTheFields_data() {
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("sentContact");
        QTest::newRow("contact given") << u"  @someone \n"_s << u"@someone"_s;
        QTest::newRow("contact blank") << u"   "_s << u""_s;
        QTest::newRow("contact empty") << u""_s << u""_s;
    }
    void successfulSendClearsTheFields() {
        QFETCH(QString, contact);
        QFETCH(QString, sentContact);
        TestHttpServer server;
        server.setHandler([](const RecordedRequest &) { return CannedReply::json(R"({"success":true})"); });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken(u"tok"_s);

        FeedbackForm form;
        form.setMessage(u"\n  Great app,\nthanks!  \t"_s);
        form.setContact(contact);
        QSignalSpy finished(&form, &FeedbackForm::finished);
        form.send();
        // The flag is already up when send returns, before the event loop has handled any reply.
        QVERIFY(form.sending());
        QVERIFY(waitFor(finished));

        QCOMPARE(finished.first(), (QVariantList{true, u"feedback.success"_s}));
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().path, QByteArray("/api/feedback"));
        // Only the ends of the message are trimmed; the line feed inside stays. A blank contact is
        // still sent, as an empty email field.
        const FormFields expected{{u"feed"_s, u"Great app,\nthanks!"_s}, {u"email"_s, sentContact}};
        QCOMPARE(server.requests.first().callerForm(), expected);
        QCOMPARE(form.message(), QString());
        QCOMPARE(form.contact(), QString());
        QVERIFY(!form.canSend());
        QVERIFY(!form.sending());
    }

    void failedSendKeepsTheText_data() {
        QTest::addColumn<bool>("refuseConnection");
        QTest::addColumn<CannedReply>("reply");
        // The three rows fail at different levels, in the reply's JSON, in the HTTP status and in
        // the connection, but all must end in the same feedback.error.
        QTest::newRow("service error")
            << false << CannedReply::json(R"({"success":false,"error":{"code":"too_long","message":"No"}})");
        QTest::newRow("server error page") << false << CannedReply::text("text/html", "<p>oops</p>", 502);
        QTest::newRow("connection refused") << true << CannedReply();
    }
    void failedSendKeepsTheText() {
        QFETCH(bool, refuseConnection);
        QFETCH(CannedReply, reply);
        TestHttpServer server;
        server.setHandler([&](const RecordedRequest &) { return reply; });
        ClientFixture fixture(refuseConnection ? u"http://127.0.0.1:%1/"_s.arg(TestHttpServer::refusedPort())
                                               : server.baseUrl());
        fixture.storeSessionToken(u"tok"_s);

        FeedbackForm form;
        // The blanks at both ends show that a failed send leaves the text as typed, not the
        // trimmed form that is sent.
        const QString message = u" Please add a dark mode "_s;
        form.setMessage(message);
        form.setContact(u"me@example.com"_s);
        QSignalSpy finished(&form, &FeedbackForm::finished);
        form.send();
        QVERIFY(waitFor(finished));

        QCOMPARE(finished.first(), (QVariantList{false, u"feedback.error"_s}));
        QCOMPARE(server.requests.size(), refuseConnection ? 0 : 1);
        QCOMPARE(form.message(), message);
        QCOMPARE(form.contact(), u"me@example.com"_s);
        // The kept text still allows sending, so the user can try again at once.
        QVERIFY(form.canSend());
        QVERIFY(!form.sending());
    }

    // The screen may close while the request runs; the answer then lands nowhere.
    void formClosedDuringSend() {
        TestHttpServer server;
        QPointer<FeedbackForm> form = new FeedbackForm;
        server.setHandler([&](const RecordedRequest &) {
            // Runs while _send is waiting for the reply, so the coroutine resumes after its form
            // is gone and must not touch it. The QPointer turns null on the delete, which the
            // check below relies on to show that this happened.
            delete form.data();
            return CannedReply::json(R"({"success":true})");
        });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken(u"tok"_s);
        form->setMessage(u"Works well for me"_s);
        // Awaits _send itself, because the finished signal can't announce the end once the form is
        // deleted.
        const auto out = runTask(form->_send());
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        QVERIFY(form.isNull());
        QCOMPARE(server.requests.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestFeedbackForm)
#include "tst_feedback_form.moc"

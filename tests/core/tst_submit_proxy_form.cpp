// The submit-a-proxy form: link checks, the field decoration, and sending against a
// loopback service.
#include "client/http_connection.h"
#include "client_fixture.h"
#include "controllers/submit_proxy_form.h"
#include "task_runner.h"
#include "test_http_server.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString hexSecret = u"0123456789abcdef0123456789abcdef"_s;

// Joins the values as they are, without percent-encoding, so a row can pass encoded text such as
// %2B443 and leave the decoding to the parser.
QString tgLink(const QString &server, const QString &port, const QString &secret = hexSecret) {
    return u"tg://proxy?server="_s + server + u"&port="_s + port + u"&secret="_s + secret;
}

const QByteArray okReply = R"({"success":true})";
// Goes out through the same json() helper as okReply, so the body is what tells a refusal from a
// success.
const QByteArray refusedReply = R"({"success":false,"error":{"code":"duplicate_proxy","message":"Known"}})";

// Looks at the spy first because wait() waits for a further emission: a signal that had already
// come would otherwise cost the full 30 seconds and end in a failure.
bool waitFor(QSignalSpy &spy) {
    return !spy.isEmpty() || spy.wait(30000);
}

} // namespace

// Makes the type usable as a test data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CannedReply)

class TestSubmitProxyForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseLink_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // In rows marked invalid these three columns are filler and are not read.
        QTest::addColumn<QString>("server"); // expected values when valid
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("secret");

        const QString ip = u"1.2.3.4"_s;
        QTest::newRow("address, 443, hex secret") << tgLink(ip, "443") << true << ip << "443" << hexSecret;
        QTest::newRow("port 0") << tgLink(ip, "0") << false << ""
                                << ""
                                << "";
        QTest::newRow("port 65535") << tgLink(ip, "65535") << true << ip << "65535" << hexSecret;
        // First number above the range; the row before it holds the last one accepted.
        QTest::newRow("port 65536") << tgLink(ip, "65536") << false << ""
                                    << ""
                                    << "";
        QTest::newRow("port 70000") << tgLink(ip, "70000") << false << ""
                                    << ""
                                    << "";
        QTest::newRow("port 60000") << tgLink(ip, "60000") << true << ip << "60000" << hexSecret;
        QTest::newRow("port 65530") << tgLink(ip, "65530") << true << ip << "65530" << hexSecret;
        // The value would be in range as a number, but the text is not its plain form. The port is
        // sent on as text, so the form matters.
        QTest::newRow("port 0443") << tgLink(ip, "0443") << false << ""
                                   << ""
                                   << "";
        QTest::newRow("port 00") << tgLink(ip, "00") << false << ""
                                 << ""
                                 << "";
        // %2B decodes to a plus sign, so the port check sees +443, which a plain number conversion
        // might accept.
        QTest::newRow("port with a sign") << tgLink(ip, "%2B443") << false << ""
                                          << ""
                                          << "";
        // A blank inside a value is not trimmed, unlike white space around the whole link.
        QTest::newRow("port with a blank") << tgLink(ip, "443%20") << false << ""
                                           << ""
                                           << "";
        // Seven characters are too few; the next row shows that eight are enough.
        QTest::newRow("secret of 7") << tgLink(ip, "443", "abcdefg") << false << ""
                                     << ""
                                     << "";
        QTest::newRow("secret of 8") << tgLink(ip, "443", "abcdefgh") << true << ip << "443"
                                     << "abcdefgh";
        // These characters take two UTF-16 units each, so QString::size() gives 14 for the seven
        // of them. The row is refused all the same, so a test of that size against 8 would not do.
        QTest::newRow("secret of 7 wide characters") << tgLink(ip, "443", u"😀😀😀😀😀😀😀"_s) << false << ""
                                                     << ""
                                                     << "";
        // The ee in front is part of the secret and must not be stripped.
        QTest::newRow("ee secret kept as sent") << tgLink(ip, "443", "ee" + hexSecret) << true << ip << "443"
                                                << "ee" + hexSecret;
        // All three values are decoded before they are checked and returned: %2E is a dot, %34 is
        // the digit 4, which makes 4%343 into 443, and %41 is a capital A.
        QTest::newRow("values percent-decoded")
            << tgLink("proxy%2Eexample.com", "4%343", "%41bcdefgh") << true << "proxy.example.com"
            << "443"
            << "Abcdefgh";
        // The first number is above 255, so this is no address, and it must not slip through as a
        // host name either.
        QTest::newRow("256.1.1.1") << tgLink("256.1.1.1", "443") << false << ""
                                   << ""
                                   << "";
        // The newline is decoded before the check. In a regular expression, $ also matches before
        // a final newline, so a pattern ending that way would let this value pass.
        QTest::newRow("address with an encoded newline") << tgLink("1.2.3.4%0A", "443") << false << ""
                                                         << ""
                                                         << "";
        // The letter case is returned as written.
        QTest::newRow("host name") << tgLink("Proxy.Example.COM", "443") << true << "Proxy.Example.COM"
                                   << "443" << hexSecret;
        // A name without a dot is refused.
        QTest::newRow("single-label host") << tgLink("localhost", "443") << false << ""
                                           << ""
                                           << "";
        // Has the shape of an accepted name except for the length of its last label, so that
        // length decides.
        QTest::newRow("one-letter last label") << tgLink("example.c", "443") << false << ""
                                               << ""
                                               << "";
        // Host names are only looked for inside the text, not matched whole.
        QTest::newRow("host name inside other text")
            << tgLink("x_y.example.com", "443") << true << "x_y.example.com"
            << "443" << hexSecret;
        // This row and the next two leave out one parameter at a time with the others valid, so
        // the missing one is the cause of the refusal.
        QTest::newRow("no server") << u"tg://proxy?port=443&secret="_s + hexSecret << false << ""
                                   << ""
                                   << "";
        QTest::newRow("no port") << u"tg://proxy?server=1.2.3.4&secret="_s + hexSecret << false << ""
                                 << ""
                                 << "";
        QTest::newRow("no secret") << u"tg://proxy?server=1.2.3.4&port=443"_s << false << ""
                                   << ""
                                   << "";
        // A parameter that is present but empty counts as missing.
        QTest::newRow("empty server") << tgLink("", "443") << false << ""
                                      << ""
                                      << "";
        // The values come from the query alone: neither the scheme and host nor the order of the
        // parameters matters.
        QTest::newRow("another scheme and host")
            << u"https://t.me/proxy?secret="_s + hexSecret + u"&port=443&server=1.2.3.4"_s << true << ip
            << "443" << hexSecret;
        QTest::newRow("surrounding white space")
            << u"  \t"_s + tgLink(ip, "443") + u" \n"_s << true << ip << "443" << hexSecret;
        // The query is complete, but the port after the host is not a number, so the text as a
        // whole does not parse as a URL.
        QTest::newRow("not a URI") << u"tg://proxy:port?server=1.2.3.4&port=443&secret="_s + hexSecret
                                   << false << ""
                                   << ""
                                   << "";
        QTest::newRow("empty") << u""_s << false << ""
                               << ""
                               << "";
        QTest::newRow("blank") << u"  \n "_s << false << ""
                               << ""
                               << "";
        QTest::newRow("plain text") << u"hello there"_s << false << ""
                                    << ""
                                    << "";
    }
    void parseLink() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<ParsedProxyLink> parsed = SubmitProxyForm::_parseLink(text);
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            // The expected parts are fetched here because they mean something only for a valid
            // link.
            QFETCH(QString, server);
            QFETCH(QString, port);
            QFETCH(QString, secret);
            // The extra parentheses keep the commas inside the braces from being taken as separate
            // macro arguments.
            QCOMPARE(*parsed, (ParsedProxyLink{server, port, secret}));
        }
        // The form agrees with the parser.
        SubmitProxyForm form;
        // valid() has to be up to date as soon as setLink() returns, since no event loop runs in
        // between.
        form.setLink(text);
        QCOMPARE(form.valid(), valid);
    }

    // Every number 1-65535 in its plain form, nothing else.
    void portAcceptsExactlyOneTo65535() {
        // Goes well past 65535, so larger five-digit numbers and one of six digits are covered as
        // well as the limits.
        for (int n = 0; n <= 100000; ++n) {
            const QString plain = QString::number(n);
            if (SubmitProxyForm::_correctPort(plain) != (n >= 1 && n <= 65535))
                QFAIL(qPrintable(u"port "_s + plain));
            // Up to 9999 the extra zero gives at most five characters, for example 09999, so the
            // length alone cannot be the reason for a refusal.
            if (n <= 9999 && SubmitProxyForm::_correctPort(u"0"_s + plain))
                QFAIL(qPrintable(u"port 0"_s + plain));
        }
        // Includes Arabic-Indic digits, which Unicode-aware digit tests accept, and a number of
        // twenty digits, which overflows a 64-bit integer.
        for (const QString &odd :
             {u""_s, u" 443"_s, u"443 "_s, u"-1"_s, u"+443"_s, u"4.4"_s, u"٤٤٣"_s, u"99999999999999999999"_s})
            QVERIFY2(!SubmitProxyForm::_correctPort(odd), qPrintable(odd));
    }

    void validAndDecorationFollowEdits() {
        using S = SubmitProxyForm::LinkState;
        struct Step {
            QString link;
            bool valid;
            S state;
            int validSignals; // total so far
        };
        // The totals follow changes of valid(), not edits. The first valid link raises the count
        // to 1 and the second leaves it there; port 0 makes it 2, where it stays for the next bad
        // link and for the empty text, since both are still invalid; the last link makes it 3.
        const QList<Step> steps{
            {u" "_s, false, S::Empty, 0},
            {tgLink("1.2.3.4", "443"), true, S::Valid, 1},
            {tgLink("1.2.3.4", "444"), true, S::Valid, 1},
            {tgLink("1.2.3.4", "0"), false, S::Invalid, 2},
            {tgLink("1.2.3.4", "-"), false, S::Invalid, 2},
            {u""_s, false, S::Empty, 2},
            {tgLink("example.org", "8443"), true, S::Valid, 3},
        };
        SubmitProxyForm form;
        QSignalSpy validSpy(&form, &SubmitProxyForm::validChanged);
        QSignalSpy stateSpy(&form, &SubmitProxyForm::linkStateChanged);
        // Matches the state of a new form, so the blank first step must not report a change.
        S lastState = S::Empty;
        for (const Step &step : steps) {
            const qsizetype statesBefore = stateSpy.size();
            form.setLink(step.link);
            QCOMPARE(form.valid(), step.valid);
            QCOMPARE(form.linkState(), step.state);
            QCOMPARE(validSpy.size(), step.validSignals);
            // Compares the growth during this one edit: one signal if the state differs from the
            // step before, none if it is the same.
            QCOMPARE(stateSpy.size() - statesBefore, step.state == lastState ? 0 : 1);
            lastState = step.state;
        }
    }

    void successfulSendClearsTheForm_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("telegramId");
        QTest::addColumn<QString>("sentEmail");
        QTest::addColumn<QString>("sentTelegramId");
        // White space around both contact fields is removed before sending, line breaks and tabs
        // included.
        QTest::newRow("contact given")
            << u" me@example.com "_s << u"\t@me\n"_s << u"me@example.com"_s << u"@me"_s;
        // Blank contact details do not stop the send; both fields go out with empty values.
        QTest::newRow("contact blank") << u"  "_s << u""_s << u""_s << u""_s;
    }
    void successfulSendClearsTheForm() {
        QFETCH(QString, email);
        QFETCH(QString, telegramId);
        QFETCH(QString, sentEmail);
        QFETCH(QString, sentTelegramId);
        TestHttpServer server;
        server.setHandler([](const RecordedRequest &) { return CannedReply::json(okReply); });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken(u"tok"_s);

        SubmitProxyForm form;
        form.setLink(u"  "_s + tgLink("proxy.example.com", "8443", "ee" + hexSecret) + u" "_s);
        form.setEmail(email);
        form.setTelegramId(telegramId);
        // Connected before send(), so the outcome is recorded however early it comes.
        QSignalSpy finished(&form, &SubmitProxyForm::finished);
        form.send();
        // send() returns while the request is still under way, and sending() must already be true
        // by then.
        QVERIFY(form.sending());
        QVERIFY(waitFor(finished));

        // The signal carries the outcome and a message key, not finished text.
        QCOMPARE(finished.first(), (QVariantList{true, u"proxy.success"_s}));
        QCOMPARE(server.requests.size(), 1);
        const RecordedRequest r = server.requests.first();
        QCOMPARE(r.path, QByteArray("/api/proxies/submit"));
        // The link is sent as its separate parts, not as the text typed, and its server goes under
        // the name address.
        const FormFields expected{{u"address"_s, u"proxy.example.com"_s},
                                  {u"secret"_s, "ee" + hexSecret},
                                  {u"port"_s, u"8443"_s},
                                  {u"email"_s, sentEmail},
                                  {u"telegram_id"_s, sentTelegramId}};
        QCOMPARE(r.callerForm(), expected);

        QCOMPARE(form.link(), QString());
        QCOMPARE(form.email(), QString());
        QCOMPARE(form.telegramId(), QString());
        // Clearing the link must also bring valid() and the decoration back to those of an
        // untouched form.
        QVERIFY(!form.valid());
        QCOMPARE(form.linkState(), SubmitProxyForm::LinkState::Empty);
        QVERIFY(!form.sending());
    }

    void failedSendKeepsTheForm_data() {
        QTest::addColumn<bool>("refuseConnection");
        QTest::addColumn<CannedReply>("reply");
        // The rows fail at different depths: an answer that says no, an answer with an error
        // status that is not JSON, and no answer at all.
        QTest::newRow("service refuses the proxy") << false << CannedReply::json(refusedReply);
        QTest::newRow("server error page") << false << CannedReply::text("text/html", "<p>oops</p>", 500);
        QTest::newRow("connection refused") << true << CannedReply();
    }
    void failedSendKeepsTheForm() {
        QFETCH(bool, refuseConnection);
        QFETCH(CannedReply, reply);
        TestHttpServer server;
        // Captures reply by reference, which holds because reply is declared before the server and
        // so outlives it.
        server.setHandler([&](const RecordedRequest &) { return reply; });
        // In the refused row the client is pointed at another port; the test server still runs but
        // must see no request.
        ClientFixture fixture(refuseConnection ? u"http://127.0.0.1:%1/"_s.arg(TestHttpServer::refusedPort())
                                               : server.baseUrl());
        fixture.storeSessionToken(u"tok"_s);

        SubmitProxyForm form;
        const QString link = tgLink("1.2.3.4", "443");
        form.setLink(link);
        form.setEmail(u"me@example.com"_s);
        form.setTelegramId(u"@me"_s);
        QSignalSpy finished(&form, &SubmitProxyForm::finished);
        form.send();
        QVERIFY(waitFor(finished));

        // All three failures give the same message key; the service's own message is not passed on
        // through this signal.
        QCOMPARE(finished.first(), (QVariantList{false, u"proxy.error"_s}));
        // Exactly one request where the server can be reached, so a failed submission is not
        // repeated by itself.
        QCOMPARE(server.requests.size(), refuseConnection ? 0 : 1);
        // The input stays and the form remains valid, so the user can send again without typing
        // anything.
        QCOMPARE(form.link(), link);
        QCOMPARE(form.email(), u"me@example.com"_s);
        QCOMPARE(form.telegramId(), u"@me"_s);
        QVERIFY(form.valid());
        QVERIFY(!form.sending());
    }

    void invalidLinkIsNotSent() {
        TestHttpServer server;
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken(u"tok"_s);
        SubmitProxyForm form;
        form.setLink(tgLink("1.2.3.4", "0"));
        QSignalSpy finished(&form, &SubmitProxyForm::finished);
        // Runs the task directly, since an invalid link gives no finished signal to wait for. The
        // task ends normally and not with an error.
        QVERIFY(runTask(form._send()).ok());
        QVERIFY(!form.sending());
        QVERIFY(finished.isEmpty());
        QVERIFY(server.requests.isEmpty());
    }

    // The screen may close while the request runs; the answer then lands nowhere.
    void formClosedDuringSend() {
        TestHttpServer server;
        // Made on the heap because the handler deletes it; the QPointer turns null when that
        // happens.
        QPointer<SubmitProxyForm> form = new SubmitProxyForm;
        server.setHandler([&](const RecordedRequest &) {
            // Deletes the form before the reply is returned, so _send() is still waiting for its
            // answer. Once resumed, it must not touch the form's members.
            delete form.data();
            return CannedReply::json(okReply);
        });
        ClientFixture fixture(server.baseUrl());
        fixture.storeSessionToken(u"tok"_s);
        form->setLink(tgLink("1.2.3.4", "443"));
        // Waits on the task itself, because a deleted form can no longer emit finished.
        const auto out = runTask(form->_send());
        QVERIFY2(out.ok(), qPrintable(out.errorText()));
        // Confirms that the form really was gone by the time the task ended, so the clean finish
        // above was reached without it.
        QVERIFY(form.isNull());
        QCOMPARE(server.requests.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSubmitProxyForm)
#include "tst_submit_proxy_form.moc"

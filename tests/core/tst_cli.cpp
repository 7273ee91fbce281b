/*
 * Runs the built ombrel-cli as a child process and judges it by exit status, standard output and
 * standard error. Most tests pass arguments and input through runCli(), which returns a Run; the
 * inspect tests then turn its output into JSON objects, one per line, and compare fields. The
 * tests for unreadable input and lost output go through /bin/sh instead, because they need
 * redirections that runCli() cannot set up. The environment variable OMBREL_BIN_DIR must name the
 * folder of the program, and initTestCase() checks that before anything else runs.
 */
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The default exitCode of -1 stands for no normal exit. A process that ends by itself reports 0 to
// 255 on Unix, so a failed run cannot match an expected status.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// With OMBREL_BIN_DIR unset this gives "/ombrel-cli", which initTestCase() then names in its
// failure message.
QString cliPath() {
    return qEnvironmentVariable("OMBREL_BIN_DIR") + u"/ombrel-cli"_s;
}

// Returns a default Run when the program does not start, crashes or outlives the 30 second default
// of waitForFinished(). In the last case the QProcess destructor kills the child on return.
Run runCli(const QStringList &args, const QByteArray &input = {}) {
    QProcess p;
    p.start(cliPath(), args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    // Closing the channel gives the child end of file; without it, a command reading standard
    // input to its end would wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished() || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Gives one object per non-empty line, so the size of the list is the number of lines printed. A
// line that does not parse becomes a marker object instead of being dropped: the count stays right
// and the comparison of its fields fails.
QList<QJsonObject> objects(const QByteArray &out) {
    QList<QJsonObject> result;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        result.append(error.error == QJsonParseError::NoError ? doc.object()
                                                              : QJsonObject{{u"unreadable"_s, true}});
    }
    return result;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void inspectArgument();
    void inspectShadowsocksR();
    void inspectStandardInput();
    void badCommand_data();
    void badCommand();
    void unreadableInputOrLostOutputFails_data();
    void unreadableInputOrLostOutputFails();
};

// Qt Test runs this slot first and skips the test functions if it fails, so a missing program
// gives one clear message instead of a failure per test.
void TestCli::initTestCase() {
    QVERIFY2(QFileInfo(cliPath()).isExecutable(),
             qPrintable(u"ombrel-cli not built at "_s + cliPath() + u" (OMBREL_BIN_DIR)"_s));
}

void TestCli::inspectArgument() {
    const Run run = runCli(
        {u"inspect"_s, u"vless://id@1.2.3.4:443?type=ws&security=tls#%F0%9F%87%A9%F0%9F%87%AA%20Node"_s});
    QCOMPARE(run.exitCode, 0);
    const QList<QJsonObject> out = objects(run.out);
    QCOMPARE(out.size(), 1);
    // The whole object is compared, so an added or missing key fails as surely as a wrong value.
    // The fragment of the link decodes to the flag letters D and E, a space and "Node", which is
    // where both the name and the country DE come from. The port is expected as a string.
    const QJsonObject expected{
        {u"scheme"_s, u"vless"_s},
        {u"isJson"_s, false},
        {u"host"_s, u"1.2.3.4"_s},
        {u"port"_s, u"443"_s},
        {u"type"_s, u"ws"_s},
        {u"security"_s, u"tls"_s},
        {u"name"_s, u"🇩🇪 Node"_s},
        {u"protocolLabel"_s, u"VLESS"_s},
        {u"badgeLabel"_s, u"VLESS"_s},
        {u"typeLabel"_s, u"ws + tls"_s},
        {u"shortEndpoint"_s, u"1.2.3.4:443"_s},
        {u"historyLabel"_s, u"VLESS · ws + tls · 1.2.3.4:443"_s},
        {u"isUdp"_s, false},
        {u"fitsInQr"_s, true},
        {u"isV2rayLink"_s, true},
        {u"label"_s, u"VLESS · ws + tls · 1.2.3.4:443"_s},
        {u"country"_s, QJsonObject{{u"code"_s, u"DE"_s},
                                   {u"flag"_s, u"🇩🇪"_s},
                                   {u"nameEn"_s, u"Germany"_s},
                                   {u"nameFa"_s, u"آلمان"_s}}},
    };
    QCOMPARE(out.first(), expected);
}

// A ShadowsocksR link is shown by what its Base64 body holds, not by the body itself.
void TestCli::inspectShadowsocksR() {
    const QByteArray::Base64Options urlSafe = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    // The host is an IPv6 address without brackets, so its own colons look like field separators.
    // Counted from the right, the fields are password, obfs, method, protocol and port 8388, and
    // what remains is the host 2001:db8::15.
    const QByteArray plain = "2001:db8::15:8388:auth_aes128_md5:aes-256-cfb:tls1.2_ticket_auth:" +
                             QByteArray("secret").toBase64(urlSafe) +
                             "/?obfsparam=&remarks=" + u"سرور آلمان"_s.toUtf8().toBase64(urlSafe) +
                             "&group=" + QByteArray("Ombrel").toBase64(urlSafe);
    const QString link = u"ssr://"_s + QString::fromLatin1(plain.toBase64(urlSafe));
    const Run run = runCli({u"inspect"_s, link});
    QCOMPARE(run.exitCode, 0);
    const QList<QJsonObject> out = objects(run.out);
    QCOMPARE(out.size(), 1);
    // The host stays bare while the endpoint labels put it in brackets, which keeps its colons
    // apart from the one before the port. The country follows from the Persian remark, which names
    // Germany.
    const QJsonObject expected{
        {u"scheme"_s, u"ssr"_s},
        {u"isJson"_s, false},
        {u"host"_s, u"2001:db8::15"_s},
        {u"port"_s, u"8388"_s},
        {u"type"_s, u"tcp"_s},
        {u"security"_s, u"none"_s},
        {u"name"_s, u"سرور آلمان"_s},
        {u"protocolLabel"_s, u"SSR"_s},
        {u"badgeLabel"_s, u"SSR"_s},
        {u"typeLabel"_s, u"SSR"_s},
        {u"shortEndpoint"_s, u"[2001:db8::15]:8388"_s},
        {u"historyLabel"_s, u"SSR · SSR · [2001:db8::15]:8388"_s},
        {u"isUdp"_s, false},
        {u"fitsInQr"_s, true},
        {u"isV2rayLink"_s, true},
        {u"label"_s, u"SSR · SSR · [2001:db8::15]:8388"_s},
        {u"country"_s, QJsonObject{{u"code"_s, u"DE"_s},
                                   {u"flag"_s, u"🇩🇪"_s},
                                   {u"nameEn"_s, u"Germany"_s},
                                   {u"nameFa"_s, u"آلمان"_s}}},
    };
    QCOMPARE(out.first(), expected);
}

// One profile per line; a one-line JSON configuration is one profile; blank lines and CRLF
// endings are tolerated.
void TestCli::inspectStandardInput() {
    // Five profiles in six lines: the second line is blank, the two raw strings join into one line
    // of JSON, and the last line has no line ending.
    const QByteArray input =
        "hy2://pw@h:443#x\r\n"
        "\n"
        R"({"remarks":"سرور ایران","outbounds":[{"protocol":"freedom"},)"
        R"({"protocol":"shadowsocks","settings":{"servers":[{"address":"s","port":8388}]}}]})"
        "\n"
        "socks5://h:1080\n"
        "tg://proxy?server=1.2.3.4&port=443&secret=abc\n"
        "ssr://not*base64:443";
    const Run run = runCli({u"inspect"_s}, input);
    QCOMPARE(run.exitCode, 0);
    const QList<QJsonObject> out = objects(run.out);
    QCOMPARE(out.size(), 5);

    // The first line ended in CRLF, so the name "x" also shows that the carriage return was
    // removed.
    QCOMPARE(out[0].value(u"scheme"_s), u"hy2"_s);
    QCOMPARE(out[0].value(u"isUdp"_s), true);
    QCOMPARE(out[0].value(u"name"_s), u"x"_s);
    // A missing key would give an undefined value, for which isNull() is false; the key must be
    // there and hold null.
    QVERIFY(out[0].value(u"country"_s).isNull());

    // The first outbound is "freedom", yet the labels come from the shadowsocks one after it. The
    // configuration names no transport and is shown as tcp.
    QCOMPARE(out[1].value(u"badgeLabel"_s), u"SS · JSON"_s);
    QCOMPARE(out[1].value(u"historyLabel"_s), u"SS · JSON · tcp · s:8388"_s);
    QCOMPARE(out[1].value(u"country"_s).toObject().value(u"code"_s), u"IR"_s);

    QCOMPARE(out[2].value(u"isV2rayLink"_s), false);
    QCOMPARE(out[2].value(u"typeLabel"_s), u"SOCKS5"_s);

    // A Telegram proxy link is labelled by its endpoint, as the history shows it.
    QCOMPARE(out[3].value(u"label"_s), u"1.2.3.4:443"_s);

    // A ShadowsocksR text that does not decode is read as written and labelled by its scheme.
    QCOMPARE(out[4].value(u"host"_s), u"not*base64"_s);
    QCOMPARE(out[4].value(u"isV2rayLink"_s), false);
    QCOMPARE(out[4].value(u"label"_s), u"SSR profile"_s);
}

void TestCli::badCommand_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList();
    // The valid link after the misspelt command must not be inspected either: badCommand() expects
    // empty standard output.
    QTest::newRow("unknown command") << QStringList{u"inspcet"_s, u"vless://h"_s};
}

void TestCli::badCommand() {
    QFETCH(QStringList, args);
    const Run run = runCli(args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains("Usage: ombrel-cli COMMAND"), run.err.constData());
}

// Nothing read or nothing written must not look like success to a script.
void TestCli::unreadableInputOrLostOutputFails_data() {
    // Each command reaches the program as "$0", because sh -c takes the argument after the command
    // text as its $0. The quotes keep a path with spaces whole, and exec lets the program replace
    // the shell, so its exit status is the one seen.
    QTest::addColumn<QString>("shellCommand");
    QTest::addColumn<QByteArray>("message");
    // The shell can open a directory for reading, but reading from it fails, so the error meets
    // the program and not the shell.
    QTest::newRow("input is a directory")
        << u"exec \"$0\" inspect < /"_s << QByteArray("Cannot read standard input");
    QTest::newRow("input closed") << u"exec \"$0\" inspect <&-"_s << QByteArray("Cannot read standard input");
    // Writes to /dev/full fail as on a full disk, and buffered output may not show this until it
    // is flushed.
    QTest::newRow("full disk, argument")
        << u"exec \"$0\" inspect vless://h:443 > /dev/full"_s << QByteArray("Cannot write standard output");
    // There is no exec here, but a pipeline ends with the status of its last command, which is the
    // program.
    QTest::newRow("full disk, input")
        << u"echo vless://h:443 | \"$0\" inspect > /dev/full"_s << QByteArray("Cannot write standard output");
}

void TestCli::unreadableInputOrLostOutputFails() {
    QFETCH(QString, shellCommand);
    QFETCH(QByteArray, message);
    // Without the device the rows about input are skipped too, since this check comes before the
    // row is looked at.
    if (!QFileInfo::exists(u"/dev/full"_s))
        QSKIP("no /dev/full here");
    QProcess p;
    p.start(u"/bin/sh"_s, {u"-c"_s, shellCommand, cliPath()});
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QByteArray err = p.readAllStandardError();
    // Status 1 sets a failed read or write apart from a bad command, which gives 2.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(err.contains(message), err.constData());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"

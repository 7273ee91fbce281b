// The ombrel-catalogue executable as a child process: its ready line, its flags, its
// request log and a clean stop on SIGINT and SIGTERM.
#include "build_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

namespace {

using Fields = QList<QPair<QString, QString>>;

// Encodes the fields in the order given. Spaces become '+', while a real plus sign is already %2B
// by then, so the two stay distinct: "a b" with "c+d" gives a+b=c%2Bd. Both the signed text and
// the sent body come from here, so their encoding cannot differ.
QByteArray formBody(const Fields &fields) {
    QByteArrayList pairs;
    for (const auto &[name, value] : fields)
        pairs << QUrl::toPercentEncoding(name).replace("%20", "+") + '=' +
                     QUrl::toPercentEncoding(value).replace("%20", "+");
    return pairs.join('&');
}

// The default, a bin directory beside the test's own, applies only when the variable is unset; a
// variable set to an empty value is used as it is.
QString serverBinary() {
    return qEnvironmentVariable("OMBREL_BIN_DIR", QCoreApplication::applicationDirPath() + "/../bin") +
           "/ombrel-catalogue";
}

} // namespace

// Starts the built executable and speaks to it with its own small HTTP client, which signs
// requests independently of the application's client. startService waits for the ready line and
// yields the base address that every later request is built on. post signs and sends a form, and
// answerDoc waits for the reply and parses it. One test checks the effect of each flag in a single
// run, then stops the process by signal and reads its log; the other expects the process to quit
// on bad arguments.
class TestCatalogueServerProcess : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_nam;

    // Takes the fields by value because it appends the three common ones. With only key=k the
    // signed text is key=k&platform=linux&rnd=abcdef&var=1, then '|' and the time in seconds.
    QJsonObject post(const QString &url, Fields fields, const QString &token = {}, int *status = nullptr) {
        fields << QPair<QString, QString>{"var", "1"} << QPair<QString, QString>{"platform", "linux"}
               << QPair<QString, QString>{"rnd", "abcdef"};
        Fields sorted = fields;
        // Only the signed copy is sorted; the body goes out in its original order, so the service
        // has to sort as well. The stable sort keeps fields of equal name in the order they were
        // given.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        // Kept in one variable because the signature and the X-Timestamp header must carry the
        // same value.
        const QByteArray ts = QByteArray::number(QDateTime::currentSecsSinceEpoch());
        QNetworkRequest r{QUrl(url)};
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        r.setRawHeader("X-Signature", QMessageAuthenticationCode::hash(formBody(sorted) + '|' + ts,
                                                                       BuildSettings::signingKey(),
                                                                       QCryptographicHash::Sha256)
                                          .toHex());
        r.setRawHeader("X-Timestamp", ts);
        // Registration has no token yet and goes out without this header.
        if (!token.isEmpty())
            r.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        return answer(m_nam.post(r, formBody(fields)), status);
    }

    QJsonDocument answerDoc(QNetworkReply *reply, int *status = nullptr) {
        QSignalSpy done(reply, &QNetworkReply::finished);
        // A reply that has already finished will not signal again, so waiting for it would use up
        // the full ten seconds.
        if (!reply->isFinished())
            done.wait(10000);
        // Becomes 0 when no HTTP response arrived.
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Deletion waits for the event loop, so the reply can still be read on the next line.
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll());
    }
    QJsonObject answer(QNetworkReply *reply, int *status = nullptr) {
        // Anything but a JSON object becomes an empty object, so lookups give undefined values and
        // the caller's comparison fails.
        return answerDoc(reply, status).object();
    }

    // Starts the service and returns its base address from the ready line.
    QString startService(QProcess &process, const QStringList &args) {
        process.start(serverBinary(), args);
        if (!process.waitForStarted(10000))
            return {};
        // Output may arrive in pieces, so this waits until a whole line is there. It also ends
        // when the process exits or stays silent for ten seconds.
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        const QString line = QString::fromUtf8(process.readLine());
        const auto m = QRegularExpression(R"(^listening on (http://127\.0\.0\.1:(\d+)/)\n$)").match(line);
        // With --port 0 the line has to show the port really chosen; 0 or any mismatch gives an
        // empty string, which callers treat as a failed start.
        return m.hasMatch() && m.captured(2).toInt() > 0 ? m.captured(1) : QString();
    }

private Q_SLOTS:
    void runsAndStopsOnSignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void runsAndStopsOnSignal() {
        QFETCH(int, signal);
        QProcess process;
        const QString base =
            startService(process, {"--port", "0", "--seed", "demo", "--encrypt", "--update", "forced",
                                   "--fault", "api/news=status:503", "--fallback-domains",
                                   "http://127.0.0.3:9/,http://127.0.0.4:9/"});
        QVERIFY2(!base.isEmpty(), process.readAllStandardError().constData());

        int status = 0;
        // Sent without signature, token or fields: ping has to answer before a client is
        // registered.
        QCOMPARE(answer(m_nam.post(QNetworkRequest(QUrl(base + "api/ping")), QByteArray()), &status)
                     .value("success"),
                 QJsonValue(true));
        const QString token = post(base + "api/users", {{"key", "process-key"}, {"specification", ""}})
                                  .value("data")
                                  .toObject()
                                  .value("token")
                                  .toString();
        QVERIFY(!token.isEmpty());
        // --update forced
        const QJsonObject update =
            post(base + "api/version", {{"version", "0.1.0"}}, token).value("data").toObject();
        QCOMPARE(update.value("forceUpdate"), QJsonValue(true));
        // --fault
        post(base + "api/news", {}, token, &status);
        // The token is valid, so the 503 comes from the fault rule and not from a refused session.
        QCOMPARE(status, 503);
        // --encrypt with --seed demo
        const QJsonObject page =
            post(base + "api/proxies", {{"type", "our"}, {"page", "1"}, {"per_page", "20"}}, token)
                .value("data")
                .toObject();
        // Compares the whole key list, so plain items next to the encrypted payload would fail as
        // well.
        QCOMPARE(page.keys(), QStringList{"encrypted"});
        // --fallback-domains
        QCOMPARE(answerDoc(m_nam.get(QNetworkRequest(QUrl(base + "raw/domains.json")))).array(),
                 QJsonArray({"http://127.0.0.3:9/", "http://127.0.0.4:9/"}));

        ::kill(pid_t(process.processId()), signal);
        // A process ended by an unhandled signal is reported as CrashExit. NormalExit with code 0
        // therefore shows that the service caught the signal and left by itself.
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        // One line per request, none of them carrying the token or a signature.
        const QStringList log =
            QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        // The log is read from standard error after the exit, when every line has been written;
        // the ready line went to standard output.
        QVERIFY(log.contains(QRegularExpression("^POST /api/ping 200 \\d+ms$")));
        QVERIFY(log.contains(QRegularExpression("^POST /api/news 503 \\d+ms$")));
        for (const QString &line : log)
            QVERIFY2(!line.contains(token) && !line.contains("Bearer"), qPrintable(line));
    }

    // Every row carries --port 0, so a busy port cannot be the reason for the exit.
    void refusesBadArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("non-loopback bind") << QStringList{"--port", "0", "--host", "0.0.0.0"};
        QTest::newRow("unknown seed") << QStringList{"--port", "0", "--seed", "huge"};
        QTest::newRow("bad fault") << QStringList{"--port", "0", "--fault", "api/news=explode"};
        QTest::newRow("non-loopback domain target")
            << QStringList{"--port", "0", "--domain-file-target", "https://example.com/"};
        QTest::newRow("unknown update state") << QStringList{"--port", "0", "--update", "soon"};
    }
    void refusesBadArguments() {
        QFETCH(QStringList, args);
        QProcess process;
        process.start(serverBinary(), args);
        // A service that accepted the arguments would keep running and fail here by timeout.
        QVERIFY(process.waitForFinished(10000));
        QVERIFY(process.exitCode() != 0);
        // The refusal has to come before the ready line, which tells a caller that the address can
        // be used.
        QVERIFY(!process.readAllStandardOutput().contains("listening on"));
    }
};

// Supplies main with an application object, whose event loop the network replies depend on.
QTEST_MAIN(TestCatalogueServerProcess)
#include "tst_catalogue_server_process.moc"

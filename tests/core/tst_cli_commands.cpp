// The built ombrel-cli against the built local catalogue service (encrypted payloads), each
// run with its own installation folder.
#include "catalogue_data.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString binary(const QString &name) {
    return qEnvironmentVariable("OMBREL_BIN_DIR") + u'/' + name;
}

// One ombrel-catalogue process on a free loopback port.
class Service {
public:
    // Port 0 lets the system pick a free port, so the real address is known only from the line the
    // service prints. If the process does not start or prints something else, base() stays empty;
    // callers must check that before using it.
    explicit Service(const QStringList &extra = {}) {
        m_process.start(binary(u"ombrel-catalogue"_s),
                        QStringList{u"--port"_s, u"0"_s, u"--encrypt"_s, u"--quiet"_s} + extra);
        if (!m_process.waitForStarted(10000))
            return;
        // One wake-up may bring only part of a line, so the wait repeats until a whole line is
        // there. It gives up after ten seconds without new output or when the process ends.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        // The pattern covers the whole line, newline included. The captured address keeps its
        // final slash.
        const auto m = QRegularExpression(u"^listening on (http://127\\.0\\.0\\.1:\\d+/)\\n$"_s)
                           .match(QString::fromUtf8(m_process.readLine()));
        if (m.hasMatch())
            m_base = m.captured(1);
    }
    // Asks the process to end and kills it only if it is still there after ten seconds, so that no
    // service outlives its test.
    ~Service() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    QString base() const { return m_base; }

private:
    QProcess m_process;
    QString m_base;
};

// As long as exitCode is -1 the command did not end normally; no status expected in these tests
// can equal it.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// An installation folder whose saved catalogue address is `base`.
class Installation {
public:
    // Writes the address before the first command runs, so the program finds it as if saved by an
    // earlier run. The folder must be made first, since QFile does not create missing folders. The
    // file is closed, and so flushed, when the constructor returns.
    explicit Installation(const QString &base) {
        QDir(m_dir.path()).mkpath(u"config/ombrel"_s);
        QFile prefs(prefsPath());
        if (prefs.open(QIODevice::WriteOnly)) {
            prefs.write(
                QJsonDocument(QJsonObject{{u"domain"_s, QJsonObject{{u"t"_s, u"s"_s}, {u"v"_s, base}}}})
                    .toJson());
        }
    }
    // Must agree with XDG_CONFIG_HOME in environment(): the program is expected to use
    // ombrel/preferences.json below that folder.
    QString prefsPath() const { return m_dir.path() + u"/config/ombrel/preferences.json"_s; }
    // Starts from the environment of the test and points the home, configuration and cache folders
    // into the temporary folder, so a run neither reads nor changes the files of the person
    // running the tests.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, m_dir.path());
        env.insert(u"XDG_CONFIG_HOME"_s, m_dir.path() + u"/config"_s);
        env.insert(u"XDG_CACHE_HOME"_s, m_dir.path() + u"/cache"_s);
        env.insert(u"OMBREL_SECRET_STORE"_s, u"file"_s);
        // A NO_COLOR set outside would make the colour tests depend on the shell that starts them.
        // colourOnlyOnTerminal() puts it back for the row that needs it.
        env.remove(u"NO_COLOR"_s);
        return env;
    }
    // Runs one command to its end with empty standard input. Runs on the same Installation share
    // its preferences, so what one records the next can see. A failure to start, a crash or two
    // minutes without an end gives a default Run.
    Run run(const QStringList &args) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(binary(u"ombrel-cli"_s), args);
        if (!p.waitForStarted(10000))
            return {};
        p.closeWriteChannel();
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
            // The wait after the kill makes sure that the child is gone before the folder can be
            // removed.
            p.kill();
            p.waitForFinished();
            return {};
        }
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }
    // Reads the file anew on each call, so the result shows the state after the last finished
    // command. A missing or unreadable file gives an empty object.
    QJsonObject prefs() const {
        QFile f(prefsPath());
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }

private:
    // Removed with its contents when the Installation goes out of scope, so any program still
    // using the folder must have ended by then.
    QTemporaryDir m_dir;
};

// Gives one object per non-empty line. A line that is not JSON stays in the list with its text
// under "unreadable", so it still counts as a row and the checks on its fields fail.
QList<QJsonObject> objects(const QByteArray &out) {
    QList<QJsonObject> result;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        result.append(error.error == QJsonParseError::NoError
                          ? doc.object()
                          : QJsonObject{{u"unreadable"_s, QString::fromUtf8(line)}});
    }
    return result;
}

// Returns the keys of the outermost object only. For {"id":1,"country":{"code":"DE"},"link":"x"}
// the first brace gives id and the comma after 1 gives country; the inner brace raises depth to 2,
// so code is passed over; the closing brace brings it back to 1 and the next comma gives link.
QStringList keysInOrder(const QByteArray &line) {
    // QJsonObject sorts its keys; the order written is read from the text itself.
    QStringList keys;
    // Fits compact JSON only: no space may stand between the brace or comma, the quoted key and
    // the colon. A key with digits or an underscore would not be found.
    static const QRegularExpression key(u"[{,]\"([A-Za-z]+)\":"_s);
    int depth = 0;
    const QString text = QString::fromUtf8(line);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"') {
            // skip strings
            for (++i; i < text.size() && text.at(i) != u'"'; ++i) {
                // An escaped character is stepped over, so a \" inside a value does not end the
                // string early. Braces and commas in values thus do not disturb the depth.
                if (text.at(i) == u'\\')
                    ++i;
            }
            continue;
        }
        if (c == u'{')
            ++depth;
        else if (c == u'}')
            --depth;
        // The depth was updated just above, so the outermost brace already counts as 1 and a
        // nested one as 2. A comma in an array at this level gets here too, but its next element
        // has no colon after it and does not match.
        if (depth == 1 && (c == u'{' || c == u',')) {
            // Without the anchor the search would run on from here and could return a key from
            // further along the line.
            const auto m = key.match(text, i, QRegularExpression::NormalMatch,
                                     QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch())
                keys << m.captured(1);
        }
    }
    return keys;
}

// Makes a connection of its own, independent of the program, to check what it reports. A refusal
// and five seconds without an answer both give false.
bool accepts(const QString &host, quint16 port) {
    QTcpSocket s;
    s.connectToHost(host, port);
    return s.waitForConnected(5000);
}

// A port nobody listens on: bound, then closed.
quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    // The port must be read before close(), since a server that is not listening reports port 0.
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// The order counts: listsProxies() compares this list with the keys as they stand in the text.
const QStringList kProxyKeys{u"id"_s,        u"host"_s, u"port"_s,      u"secret"_s,          u"percent"_s,
                             u"createdAt"_s, u"link"_s, u"latencyMs"_s, u"stabilityPercent"_s};

// Takes the expected ids from the same demo data that the service is seeded with. Default
// endpoints are enough, because only the kind and the id of each entry are used.
QSet<qint64> demoProxyIds(const QString &kind) {
    QSet<qint64> ids;
    for (const auto &p : catalogue_service::demoCatalogue(catalogue_service::DemoEndpoints{}).proxies) {
        if (p.kind == kind)
            ids.insert(p.id);
    }
    return ids;
}

} // namespace

// One service with demo data serves most tests, while each test makes its own Installation, so
// preferences and probe history do not pass from one test to another. Tests that need a failing,
// slow or empty service start their own.
class TestCliCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<Service> m_service;

private Q_SLOTS:
    void initTestCase() {
        // Checked before the service starts, so a missing program is not mistaken for trouble with
        // the catalogue.
        QVERIFY(QFileInfo(binary(u"ombrel-cli"_s)).isExecutable());
        m_service = std::make_unique<Service>(QStringList{u"--seed"_s, u"demo"_s});
        QVERIFY(!m_service->base().isEmpty());
    }
    void cleanupTestCase() { m_service.reset(); }

    void listsProxies_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("count");
        // The counts follow from the demo data. The community list comes in pages of 20, and three
        // pages give 48, not 60, because the third holds only 8.
        QTest::newRow("own") << u"proxies"_s << u"my"_s << QStringList{} << 12;
        QTest::newRow("community first page") << u"community"_s << u"our"_s << QStringList{} << 20;
        QTest::newRow("community three pages by score")
            << u"community"_s << u"our"_s << QStringList{u"--pages"_s, u"3"_s, u"--sort"_s, u"score"_s} << 48;
    }
    // The lists the service holds, in JSON with fixed keys, and registration on the way.
    void listsProxies() {
        QFETCH(QString, what);
        QFETCH(QString, kind);
        QFETCH(QStringList, options);
        QFETCH(int, count);
        const Installation home(m_service->base());
        const Run run = home.run(QStringList{u"list"_s, what, u"--json"_s} + options);
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> rows = objects(run.out);
        QCOMPARE(rows.size(), count);
        // The three checks on ids work together: each id belongs to the requested kind, none comes
        // twice, and the number of rows is right. A row from the other list or a repeated page
        // would break one of them.
        const QSet<qint64> ids = demoProxyIds(kind);
        QSet<qint64> seen;
        // The order of keys is taken from the raw lines, as it is lost once they are parsed.
        for (const QByteArray &line : run.out.split('\n')) {
            if (!line.isEmpty())
                QCOMPARE(keysInOrder(line), kProxyKeys);
        }
        for (const QJsonObject &row : rows) {
            const qint64 id = row.value(u"id"_s).toInteger();
            QVERIFY2(ids.contains(id), qPrintable(QString::number(id)));
            seen.insert(id);
            QCOMPARE(row.value(u"host"_s).toString(), u"127.0.0.1"_s);
            QVERIFY(row.value(u"link"_s).toString().startsWith(u"tg://proxy?server=127.0.0.1&port="_s));
            QVERIFY(row.value(u"latencyMs"_s).isNull()); // not probed
        }
        QCOMPARE(seen.size(), count); // no row twice across pages
        // The installation was registered as the app registers it.
        QVERIFY(home.prefs().contains(u"isInstall"_s));
        // Progress goes to standard error, which leaves standard output with nothing but JSON
        // rows.
        QVERIFY(run.err.contains("Finding a catalogue server"));
    }

    // V2Ray rows carry inspect's fields for their link, in inspect's order.
    void listsV2rayWithInspectFields() {
        const Installation home(m_service->base());
        const Run run = home.run({u"list"_s, u"v2ray"_s, u"--json"_s});
        QCOMPARE(run.exitCode, 0);
        // The final newline is trimmed first; otherwise the split would give an empty 21st line.
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 20);
        for (const QByteArray &line : lines) {
            const QJsonObject row = QJsonDocument::fromJson(line).object();
            // Each link is given to inspect in a run of its own, so the expected fields come from
            // the program itself and not from a copy kept here.
            const Run inspected = home.run({u"inspect"_s, row.value(u"link"_s).toString()});
            QCOMPARE(inspected.exitCode, 0);
            const QJsonObject expected = QJsonDocument::fromJson(inspected.out).object();
            // Goes through the fields of inspect and not those of the row, because the row has
            // others of its own, such as id and latencyMs.
            for (auto it = expected.begin(); it != expected.end(); ++it)
                QCOMPARE(row.value(it.key()), it.value());
            // The row is expected as three runs of keys: those from the catalogue, then those of
            // inspect unbroken, then the two probe results.
            QCOMPARE(keysInOrder(line),
                     QStringList({u"id"_s, u"percent"_s, u"createdAt"_s, u"countryHint"_s, u"link"_s}) +
                         keysInOrder(inspected.out.trimmed()) +
                         QStringList({u"latencyMs"_s, u"stabilityPercent"_s}));
        }
    }

    // Human output: a header and aligned columns, no colour when not a terminal.
    void humanListIsAligned_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("proxies") << u"proxies"_s;
        QTest::newRow("v2ray") << u"v2ray"_s;
    }
    void humanListIsAligned() {
        QFETCH(QString, what);
        const Installation home(m_service->base());
        // Probing fills the PING and STABILITY columns, which are checked below.
        const Run run = home.run({u"list"_s, what, u"--probe"_s});
        QCOMPARE(run.exitCode, 0);
        // Standard output is a pipe here, so no escape character may appear.
        QVERIFY(!run.out.contains('\x1b'));
        const QStringList lines = QString::fromUtf8(run.out).trimmed().split(u'\n');
        QVERIFY(lines.size() > 2);
        QVERIFY(lines.first().startsWith(what == u"v2ray" ? u"NAME"_s : u"HOST"_s));
        // Every column starts where its header starts.
        const qsizetype pingColumn = lines.first().indexOf(u"PING"_s);
        const qsizetype stabilityColumn = lines.first().indexOf(u"STABILITY"_s);
        // In each row the character under the start of a header must be filled and the one before
        // it blank. A value that is too wide or shifted by one place breaks one of the two.
        // Positions are counted in characters of the decoded text, since names may take several
        // bytes per character.
        for (const QString &line : lines.mid(1)) {
            QVERIFY2(line.at(pingColumn - 1) == u' ' && line.at(pingColumn) != u' ', qPrintable(line));
            QVERIFY2(line.at(stabilityColumn - 1) == u' ' && line.at(stabilityColumn) != u' ',
                     qPrintable(line));
        }
        QVERIFY(run.err.contains("Probed"));
    }

    // --probe measures from this device, records it as the cards do, and shows both.
    void listProbeRecordsAndShowsLatency() {
        const Installation home(m_service->base());
        const Run run =
            home.run({u"list"_s, u"community"_s, u"--probe"_s, u"--json"_s, u"--sort"_s, u"ping"_s});
        QCOMPARE(run.exitCode, 0);
        int reachable = 0;
        int unreachable = 0;
        // Read after the command has ended, so it holds what the probes recorded.
        const QJsonObject prefs = home.prefs();
        for (const QJsonObject &row : objects(run.out)) {
            const quint16 port = quint16(row.value(u"port"_s).toString().toUInt());
            const bool answered = !row.value(u"latencyMs"_s).isNull();
            // The test connects to the port itself and expects the same answer as the program
            // gave, which works as long as the listeners do not change in between.
            QCOMPARE(answered, accepts(u"127.0.0.1"_s, port));
            (answered ? reachable : unreachable)++;
            // The folder is new, so the history has a single probe and stability can only be 100
            // or 0. The default of -1 makes a missing value fail in both cases.
            QCOMPARE(row.value(u"stabilityPercent"_s).toInt(-1), answered ? 100 : 0);
            // The key is made of host and port, for example quality.127.0.0.1:4000 for port 4000.
            QVERIFY(prefs.contains(u"quality.127.0.0.1:"_s + row.value(u"port"_s).toString()));
        }
        // Both kinds must occur, or the comparison in the loop would have shown only one half of
        // the behaviour.
        QVERIFY(reachable > 0);
        QVERIFY(unreachable > 0);
    }

    // best prints one link on stdout: the one a loopback listener answers.
    void bestChoosesReachableListener_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("community proxy") << u"proxy"_s << u"tg://proxy?server=127.0.0.1&port="_s;
        QTest::newRow("own proxy") << u"proxies"_s << u"tg://proxy?server=127.0.0.1&port="_s;
        QTest::newRow("v2ray") << u"v2ray"_s << QString();
    }
    void bestChoosesReachableListener() {
        QFETCH(QString, what);
        QFETCH(QString, prefix);
        const Installation home(m_service->base());
        // Both rounds use the same folder, so the choice must hold up with no probe history and
        // with one.
        for (int round = 0; round < 2; ++round) { // the second run also has a history
            const Run run = home.run({u"best"_s, what});
            QCOMPARE(run.exitCode, 0);
            const QString link = QString::fromUtf8(run.out);
            QVERIFY(link.endsWith(u'\n'));
            // With the check before it, this means one link and its newline and nothing else, so a
            // script can use the output as it is.
            QCOMPARE(link.count(u'\n'), 1);
            QVERIFY(link.startsWith(prefix));
            QVERIFY(run.err.contains("Best: 127.0.0.1:"));

            // This run probes again and may pick another listener, so its link is not compared
            // with the one above; each must be reachable in its own right.
            const Run json = home.run({u"best"_s, what, u"--json"_s});
            QCOMPARE(json.exitCode, 0);
            const QList<QJsonObject> rows = objects(json.out);
            QCOMPARE(rows.size(), 1);
            const QJsonObject best = rows.first();
            QVERIFY(best.value(u"link"_s).toString().startsWith(prefix));
            QCOMPARE(best.value(u"host"_s).toString(), u"127.0.0.1"_s);
            QVERIFY(accepts(u"127.0.0.1"_s, quint16(best.value(u"port"_s).toString().toUInt())));
            // A JSON number is a double in Qt, so this rejects null, which stands for no answer.
            QVERIFY(best.value(u"latencyMs"_s).isDouble());
            // The reason comes twice: as a fixed key for programs and as text for people. Only the
            // key has a form to check.
            QVERIFY(best.value(u"reason"_s).toString().startsWith(u"best.reason."_s));
            QVERIFY(!best.value(u"reasonText"_s).toString().isEmpty());
        }
    }

    // OPEN and CLOSED stand for a whole host:port, OPENPORT and CLOSEDPORT for the number alone;
    // probeTargets() fills them in, as the ports are not known until it runs. The status is 0 as
    // soon as one target answers and 1 when none does.
    void probeTargets_data() {
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("host:port open and closed")
            << QStringList{u"OPEN"_s, u"CLOSED"_s} << QList<bool>{true, false} << 0;
        QTest::newRow("only closed") << QStringList{u"CLOSED"_s} << QList<bool>{false} << 1;
        QTest::newRow("links")
            << QStringList{u"tg://proxy?server=127.0.0.1&port=OPENPORT&secret=ee00"_s,
                           u"trojan://pw@127.0.0.1:OPENPORT#x"_s,
                           u"https://t.me/proxy?server=127.0.0.1&port=CLOSEDPORT&secret=00"_s}
            << QList<bool>{true, true, false} << 0;
        QTest::newRow("bracketed IPv6 loopback closed")
            << QStringList{u"[::1]:CLOSEDPORT"_s} << QList<bool>{false} << 1;
    }
    // probe measures without recording unless --record.
    void probeTargets() {
        QFETCH(QStringList, targets);
        QFETCH(QList<bool>, answers);
        QFETCH(int, exitCode);
        // Must stay in scope until the last run. It does not have to accept anything: the system
        // completes connections for a listening socket.
        QTcpServer open;
        QVERIFY(open.listen(QHostAddress::LocalHost, 0));
        const QString openPort = QString::number(open.serverPort());
        const QString closed = QString::number(closedPort());
        for (QString &t : targets) {
            // The longer names must go first. Replacing OPEN first would turn OPENPORT into an
            // address followed by "PORT".
            t.replace(u"OPENPORT"_s, openPort).replace(u"CLOSEDPORT"_s, closed);
            t.replace(u"OPEN"_s, u"127.0.0.1:"_s + openPort).replace(u"CLOSED"_s, u"127.0.0.1:"_s + closed);
        }
        // Probing needs no catalogue, so the saved address is one where the test has started no
        // service.
        const Installation home(u"http://127.0.0.1:9/"_s);
        const Run run = home.run(QStringList{u"probe"_s, u"--json"_s} + targets);
        QCOMPARE(run.exitCode, exitCode);
        const QList<QJsonObject> rows = objects(run.out);
        QCOMPARE(rows.size(), targets.size());
        for (int i = 0; i < rows.size(); ++i) {
            // Rows come in the order of the arguments and repeat each target as it was typed,
            // links included.
            QCOMPARE(rows.at(i).value(u"target"_s).toString(), targets.at(i));
            QCOMPARE(!rows.at(i).value(u"latencyMs"_s).isNull(), answers.at(i));
        }
        // Loads the preferences on each call, so the same check can be used before and after the
        // recording run.
        const auto recorded = [&home] {
            const QStringList keys = home.prefs().keys();
            return std::any_of(keys.begin(), keys.end(),
                               [](const QString &k) { return k.startsWith(u"quality."_s); });
        };
        // This has to come before the run with --record, which leaves entries in the same folder.
        QVERIFY(!recorded());
        QCOMPARE(home.run(QStringList{u"probe"_s, u"--record"_s} + targets).exitCode, exitCode);
        QVERIFY(recorded());
    }

    // Colour only on a terminal, and not with NO_COLOR.
    void colourOnlyOnTerminal_data() {
        QTest::addColumn<bool>("noColour");
        QTest::newRow("terminal") << false;
        QTest::newRow("terminal with NO_COLOR") << true;
    }
    void colourOnlyOnTerminal() {
        QFETCH(bool, noColour);
        // Opens a pseudo-terminal, so that the program finds a terminal on its standard output.
        // O_NOCTTY keeps it from becoming the controlling terminal of the test.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        // The other end cannot be opened until both calls have succeeded.
        QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
        // ptsname() returns a buffer that a later call may overwrite, so the name is copied at
        // once.
        const QString slave = QString::fromLocal8Bit(::ptsname(master));
        QTcpServer open;
        QVERIFY(open.listen(QHostAddress::LocalHost, 0));
        const Installation home(u"http://127.0.0.1:9/"_s);
        QProcessEnvironment env = home.environment();
        if (noColour)
            env.insert(u"NO_COLOR"_s, u"1"_s);
        QProcess p;
        p.setProcessEnvironment(env);
        // Only standard output goes to the terminal; standard error stays a pipe.
        p.setStandardOutputFile(slave);
        p.start(binary(u"ombrel-cli"_s), {u"probe"_s, u"127.0.0.1:"_s + QString::number(open.serverPort()),
                                          u"127.0.0.1:"_s + QString::number(closedPort())});
        // Nothing is read until the program has ended, so its output has to fit in the buffer of
        // the terminal. Two rows and a header do.
        QVERIFY(p.waitForFinished(60000));
        // One of the two targets answers, which is enough for success.
        QCOMPARE(p.exitCode(), 0);
        QByteArray shown;
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        // Reading does not block, so once the buffer is empty read() gives an error or 0 and the
        // loop ends instead of waiting for more.
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, n);
        ::close(master);
        QVERIFY(shown.contains("TARGET"));
        // With NO_COLOR the codes must be absent although the output is still a terminal.
        QCOMPARE(shown.contains("\x1b[32m"), !noColour); // reachable in green
        QCOMPARE(shown.contains("\x1b[31m"), !noColour); // unreachable in red
    }

    // Each row must be refused while the arguments are read. The ports 70000 and 99999 lie above
    // the limit of 65535, and --serve takes a numeric address, so localhost is refused even with a
    // good port.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no list") << QStringList{u"list"_s};
        QTest::newRow("unknown list") << QStringList{u"list"_s, u"servers"_s};
        QTest::newRow("unknown sort") << QStringList{u"list"_s, u"v2ray"_s, u"--sort"_s, u"fast"_s};
        QTest::newRow("no pages") << QStringList{u"list"_s, u"v2ray"_s, u"--pages"_s, u"0"_s};
        QTest::newRow("sort without value") << QStringList{u"list"_s, u"v2ray"_s, u"--sort"_s};
        QTest::newRow("unknown option") << QStringList{u"list"_s, u"v2ray"_s, u"--fast"_s};
        QTest::newRow("best of what") << QStringList{u"best"_s, u"socks"_s};
        QTest::newRow("probe nothing") << QStringList{u"probe"_s};
        QTest::newRow("probe bad target") << QStringList{u"probe"_s, u"example.org"_s};
        QTest::newRow("probe bad port") << QStringList{u"probe"_s, u"example.org:70000"_s};
        QTest::newRow("top zero") << QStringList{u"subscription"_s, u"--top"_s, u"0"_s};
        QTest::newRow("serve bad port") << QStringList{u"subscription"_s, u"--serve"_s, u"127.0.0.1:99999"_s};
        QTest::newRow("serve host name") << QStringList{u"subscription"_s, u"--serve"_s, u"localhost:8787"_s};
        QTest::newRow("unknown command") << QStringList{u"rank"_s};
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        const Installation home(m_service->base());
        const Run run = home.run(args);
        // Status 2 is kept for bad commands. The usage text goes to standard error, so a script
        // reading standard output gets nothing.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains("Usage: ombrel-cli"));
    }

    void helpDocumentsExitCodes() {
        const Installation home(m_service->base());
        const Run run = home.run({u"--help"_s});
        // Help that was asked for is a success and goes to standard output, unlike the usage text
        // after a bad command.
        QCOMPARE(run.exitCode, 0);
        // The texts are searched for exactly as written, with two spaces after each status number,
        // so a change in the layout of the help also needs a change here.
        for (const char *text :
             {"list proxies|community|v2ray", "best [proxy|proxies|v2ray]", "probe HOST:PORT|LINK",
              "subscription [--top N]", "Exit status:", "0  success", "1  nothing reachable",
              "2  bad command", "3  catalogue service error"})
            QVERIFY2(run.out.contains(text), text);
    }

    // A failing service gives exit status 3 and names its code; an empty list gives 1.
    void serviceErrorsAndEmptyLists_data() {
        // A fault is written as a path, an equals sign and what goes wrong there, so
        // api/v2ray=status:401 breaks that one request and leaves the rest of the service working.
        QTest::addColumn<QStringList>("serviceArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("proxies 500") << QStringList{u"--seed"_s, u"demo"_s, u"--fault"_s,
                                                    u"api/proxies=status:500"_s}
                                     << QStringList{u"list"_s, u"community"_s} << 3
                                     << QByteArray("(server_error)");
        QTest::newRow("v2ray revoked token")
            << QStringList{u"--seed"_s, u"demo"_s, u"--fault"_s, u"api/v2ray=status:401"_s}
            << QStringList{u"list"_s, u"v2ray"_s, u"--json"_s} << 3 << QByteArray("(invalid_token)");
        // Here the service answers, but with a payload that cannot be decrypted. That counts as a
        // service error like a bad status does.
        QTest::newRow("undecryptable subscription")
            << QStringList{u"--seed"_s, u"demo"_s, u"--fault"_s, u"api/v2ray=undecryptable"_s}
            << QStringList{u"subscription"_s} << 3 << QByteArray("could not be loaded");
        QTest::newRow("best with a non-JSON list")
            << QStringList{u"--seed"_s, u"demo"_s, u"--fault"_s, u"api/proxies=non_json"_s}
            << QStringList{u"best"_s} << 3 << QByteArray("could not be loaded");
        // With the seed "none" the service works and has nothing to offer, which gives 1 and not
        // 3.
        QTest::newRow("empty community")
            << QStringList{u"--seed"_s, u"none"_s} << QStringList{u"list"_s, u"community"_s} << 1
            << QByteArray("empty");
        QTest::newRow("empty best") << QStringList{u"--seed"_s, u"none"_s} << QStringList{u"best"_s} << 1
                                    << QByteArray("no server to test");
        QTest::newRow("empty subscription")
            << QStringList{u"--seed"_s, u"none"_s} << QStringList{u"subscription"_s} << 1
            << QByteArray("No V2Ray config");
    }
    void serviceErrorsAndEmptyLists() {
        QFETCH(QStringList, serviceArgs);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, said);
        // Seed and fault are given on the command line of the service, so each row needs a process
        // of its own.
        Service service(serviceArgs);
        QVERIFY(!service.base().isEmpty());
        const Installation home(service.base());
        const Run run = home.run(args);
        QCOMPARE(run.exitCode, exitCode);
        // Neither an error nor an empty list may leave anything on standard output that a script
        // could take for a result.
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(said), run.err.constData());
    }

    // A preference file that cannot keep anything stops before registering, as in the app.
    void unusablePreferenceFileStops() {
        const Installation home(m_service->base());
        QVERIFY(QFile::remove(home.prefsPath()));
        // A folder in the place of the file can be neither read nor written as a file, even by
        // root, for whom file permissions would make no difference.
        QVERIFY(QDir().mkpath(home.prefsPath()));
        const Run run = home.run({u"list"_s, u"v2ray"_s});
        // Status 1 and not 3, because the fault is on this side and not in the service.
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains("cannot be used"), run.err.constData());
    }

    void unreachableServiceIsAServiceError() {
        const Installation home(u"http://127.0.0.1:"_s + QString::number(closedPort()) + u'/');
        // Only when no other candidate answers (a development service may run on the built-in port).
        const Run run = home.run({u"list"_s, u"v2ray"_s});
        // The program may try other addresses after the saved one. If one of them answers, there
        // is no failure to look at, so the test is skipped.
        if (run.exitCode == 0)
            QSKIP("a catalogue service answers on a built-in address");
        QCOMPARE(run.exitCode, 3);
        QVERIFY(run.err.contains("network_error"));
    }

    // The body is Base64 of one link a line: the V2Ray configs that answer now, best first.
    void subscriptionBodyHoldsRankedReachableLinks() {
        const Installation home(m_service->base());
        // The subscription ranks the first page by the service's score.
        const Run list = home.run({u"list"_s, u"v2ray"_s, u"--json"_s, u"--sort"_s, u"score"_s});
        QCOMPARE(list.exitCode, 0);
        // Keyed by link, because the links are all that the subscription body holds; host, port
        // and isUdp are looked up from here.
        QHash<QString, QJsonObject> listed;
        for (const QJsonObject &row : objects(list.out))
            listed.insert(row.value(u"link"_s).toString(), row);

        const Run run = home.run({u"subscription"_s, u"--top"_s, u"4"_s});
        QCOMPARE(run.exitCode, 0);
        const QByteArray body = run.out.trimmed();
        // With this option a foreign character makes the decoding fail instead of being skipped.
        // The newline was trimmed above for that reason.
        const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
        QVERIFY(decoded);
        const QStringList links = QString::fromUtf8(*decoded).split(u'\n');
        // Four links for --top 4, and no newline after the last one, which would give an empty
        // fifth entry.
        QCOMPARE(links.size(), 4);
        // The set drops repeats, so a link that came twice would make it smaller than 4.
        QCOMPARE(QSet<QString>(links.begin(), links.end()).size(), 4);
        for (const QString &link : links) {
            QVERIFY2(listed.contains(link), qPrintable(link));
            const QJsonObject row = listed.value(link);
            // Configs over UDP must be left out. The check below connects over TCP, which says
            // nothing about a UDP server.
            QVERIFY(!row.value(u"isUdp"_s).toBool());
            // Connects again from the test, so a link that was only listed and not reachable is
            // caught.
            QVERIFY(
                accepts(row.value(u"host"_s).toString(), quint16(row.value(u"port"_s).toString().toUInt())));
        }
    }

    // --serve answers V2Ray-client GETs on loopback, each with the ranked body.
    void serveAnswersTwoGets() {
        const Installation home(m_service->base());
        QProcess server;
        server.setProcessEnvironment(home.environment());
        // A bare port to --serve means the loopback address, as the pattern below requires, and 0
        // lets the system choose the port.
        server.start(binary(u"ombrel-cli"_s), {u"subscription"_s, u"--serve"_s, u"0"_s, u"--top"_s, u"3"_s});
        QVERIFY(server.waitForStarted(10000));
        // Waits for the whole first line, which carries the chosen port. Up to 30 seconds may pass
        // between pieces of output.
        while (!server.canReadLine() && server.waitForReadyRead(30000)) {
        }
        const auto m =
            QRegularExpression(u"^Serving the subscription at (http://127\\.0\\.0\\.1:\\d+/)\\n$"_s)
                .match(QString::fromUtf8(server.readLine()));
        // On a failure the message shows what the program said on standard error.
        QVERIFY2(m.hasMatch(), server.readAllStandardError().constData());
        const QUrl url(m.captured(1) + u"sub"_s);

        QNetworkAccessManager nam;
        // Sends one request and returns its status with the body. The verb is a parameter so that
        // the refusal of POST can be tested the same way.
        const auto get = [&nam, &url](const QByteArray &verb) {
            QNetworkRequest request(url);
            request.setRawHeader("User-Agent", "v2rayNG/1.8.19");
            QNetworkReply *reply = nam.sendCustomRequest(request, verb);
            // The spy is made before waiting, and the wait is left out if the reply has already
            // finished, as the signal would not come again. The wait also runs the event loop,
            // without which the request would make no progress.
            QSignalSpy done(reply, &QNetworkReply::finished);
            if (!reply->isFinished())
                done.wait(60000);
            // The reply is deleted only when control is back in an event loop, so reading it in
            // the return statement is still allowed.
            reply->deleteLater();
            return std::pair{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                             reply->readAll()};
        };
        QByteArray firstBody;
        for (int i = 0; i < 2; ++i) {
            const auto [status, body] = get("GET");
            QCOMPARE(status, 200);
            const QStringList links = QString::fromUtf8(QByteArray::fromBase64(body)).split(u'\n');
            QCOMPARE(links.size(), 3);
            for (const QString &link : links)
                QVERIFY2(link.contains(u"://"_s), qPrintable(link));
            // Keeps the first body so that the second answer can be compared byte for byte, order
            // of links included.
            if (i == 0)
                firstBody = body;
            else
                QCOMPARE(body, firstBody); // within the minute: the same ranking
        }
        // Only the verb differs from the requests above, so 405 is about the method and not the
        // path. The server must survive the refusal.
        QCOMPARE(get("POST").first, 405);
        QVERIFY(server.state() == QProcess::Running);
        ::kill(pid_t(server.processId()), SIGTERM);
        QVERIFY(server.waitForFinished(15000));
        // For a server, being told to stop is the normal end, so SIGTERM gives 0, unlike the
        // interrupted command further down.
        QCOMPARE(server.exitCode(), 0);
        // Probes of the rankings are in the shared history.
        const QStringList keys = home.prefs().keys();
        // The preferences are read after the process has ended, so anything it saves while
        // stopping is included.
        QVERIFY(std::any_of(keys.begin(), keys.end(),
                            [](const QString &k) { return k.startsWith(u"quality.127.0.0.1:"_s); }));
    }

    // Ctrl+C during a command is not a success.
    void interruptedCommandExitsWithSignal() {
        // The delay of 60 seconds keeps the request open, so the signal arrives while the command
        // is still waiting for the list.
        Service slow({u"--seed"_s, u"demo"_s, u"--fault"_s, u"api/v2ray=delay:60000"_s});
        QVERIFY(!slow.base().isEmpty());
        const Installation home(slow.base());
        QProcess cli;
        cli.setProcessEnvironment(home.environment());
        // waitForReadyRead() watches the current read channel, and the progress text that the test
        // waits for comes on standard error.
        cli.setReadChannel(QProcess::StandardError);
        cli.start(binary(u"ombrel-cli"_s), {u"list"_s, u"v2ray"_s});
        QVERIFY(cli.waitForStarted(10000));
        // A failed QVERIFY leaves the function at once. The guard makes sure the child is stopped
        // in that case too, before its folder and the service go away.
        const auto stop = qScopeGuard([&cli] {
            cli.kill();
            cli.waitForFinished(10000);
        });
        QByteArray err;
        QDeadlineTimer deadline(60000);
        // The text may arrive in pieces, so it is collected until the message is complete. The
        // loop also ends after a second without new text or when the program stops, and the check
        // below then shows what was said.
        while (!err.contains("Loading the V2Ray list") && !deadline.hasExpired() &&
               cli.waitForReadyRead(1000))
            err += cli.readAllStandardError();
        QVERIFY2(err.contains("Loading the V2Ray list"), err.constData());
        ::kill(pid_t(cli.processId()), SIGINT);
        QVERIFY(cli.waitForFinished(15000));
        // A process killed by the signal itself would count as crashed. The program has to catch
        // it and leave by its own exit.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        // SIGINT is 2, so the status is 130, the value shells use for a command ended by Ctrl+C.
        QCOMPARE(cli.exitCode(), 128 + SIGINT);
        QVERIFY(cli.readAllStandardOutput().isEmpty());
    }

    // A non-loopback address only when asked, and it says so.
    void serveOnOtherAddressWarns_data() {
        // Both rows use port 0 and differ only in the address, so the warning can come from
        // nothing else.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("warns");
        QTest::newRow("loopback") << u"127.0.0.1:0"_s << false;
        QTest::newRow("every address") << u"0.0.0.0:0"_s << true;
    }
    void serveOnOtherAddressWarns() {
        QFETCH(QString, address);
        QFETCH(bool, warns);
        const Installation home(m_service->base());
        QProcess server;
        server.setProcessEnvironment(home.environment());
        server.start(binary(u"ombrel-cli"_s), {u"subscription"_s, u"--serve"_s, address});
        QVERIFY(server.waitForStarted(10000));
        // The first line appears once the server is listening; a signal sent earlier could end it
        // before it has served or warned.
        while (!server.canReadLine() && server.waitForReadyRead(30000)) {
        }
        QVERIFY(server.readLine().startsWith("Serving the subscription at http://"));
        ::kill(pid_t(server.processId()), SIGTERM);
        QVERIFY(server.waitForFinished(15000));
        // Read after the process has ended, so standard error is complete. That matters for the
        // loopback row, where the text must not appear at all.
        QCOMPARE(server.readAllStandardError().contains("not a loopback address"), warns);
    }
};

// Runs with a core application and no display, which still provides the event loop that the
// network requests need.
QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_cli_commands.moc"

// How soon the route is named once the fastest catalogue candidate has answered its ping
// (goal: under 20 ms). A loopback server notes the moment it has handed the ping answer
// to the kernel; the boot notes the moment `nextRoute` changes. Candidates as at a real
// start: the saved domain, a built-in https address (TLS refused), its http variant, a
// slower second server and a refused encrypted-domain file.
//
//   cmake --build build --target bench_boot && build/bench/bench_boot [boots]

#include "client/http_connection.h"
#include "client/secret_store.h"
#include "client/static.h"
#include "controllers/boot_controller.h"
#include "platform/pref_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Boots a BootController again and again against two loopback servers and prints how long after
// the first ping answer the route changed. main prepares preferences, secrets and candidate
// addresses; measure then runs one boot at a time and statsOf reduces the samples. Servers and
// route handler stamp their moments from this one clock, so the stamps can be subtracted, and it
// must be started before the first boot. The servers answer from the same event loop that measure
// pumps, so nothing moves unless that loop runs.
QElapsedTimer clock_;

// Answers the service's endpoints after `delayMs`; notes when a ping answer left.
class BenchServer : public QObject {
public:
    explicit BenchServer(int delayMs) : m_delayMs(delayMs) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // drained.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free port; base() and httpsBase() are valid only after
        // this.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return u"http://127.0.0.1:%1/"_s.arg(m_server.serverPort()); }
    QString httpsBase() const { return u"https://127.0.0.1:%1/"_s.arg(m_server.serverPort()); }
    // Empty until this server answers a ping; measure resets it before each boot.
    std::optional<qint64> firstPingAnsweredNs;

private:
    void onRead(QTcpSocket *s) {
        // A request may arrive in several pieces, so the bytes of each socket are gathered until
        // it is complete.
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        if (buf.startsWith('\x16')) { // a TLS handshake: this host has no https
            s->abort();
            return;
        }
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qsizetype lengthAt = buf.toLower().indexOf("content-length:");
        // For "Content-Length: 12" the slice starts 15 characters on, after the colon, and ends
        // before the carriage return, giving " 12" and then 12. Without the header the body counts
        // as empty.
        const qint64 length =
            lengthAt < 0
                ? 0
                : buf.mid(lengthAt + 15, buf.indexOf('\r', lengthAt) - lengthAt - 15).trimmed().toLongLong();
        // The 4 is the blank line ending the headers: with end at 100 and a body of 12, the
        // request is complete at 116 bytes.
        if (buf.size() < end + 4 + length)
            return;
        // Copied out before the next line removes the hash entry that buf refers to. "GET /ping
        // HTTP/1.1" gives "/ping".
        const QByteArray path = buf.split(' ').value(1);
        m_buffers.remove(s);
        // With the socket as context, the answer is dropped if the socket is deleted during the
        // delay.
        QTimer::singleShot(m_delayMs, s, [this, s, path] { answer(s, path); });
    }

    void answer(QTcpSocket *s, const QByteArray &path) {
        QByteArray body = R"({"success":true})";
        if (path.endsWith("/users"))
            body = R"({"success":true,"data":{"token":"tok"}})";
        else if (path.endsWith("/version"))
            body =
                R"({"success":true,"data":{"forceUpdate":false,"hasUpdate":false,"text":"","persiantext":""}})";
        else if (path.endsWith("/ads") || path.endsWith("/news") || path.endsWith("/rewarded"))
            body = R"({"success":true,"data":[]})";
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // write() alone may leave the bytes in Qt's buffer; flushing first makes the stamp below
        // follow the hand-over to the kernel.
        s->flush();
        if (path.endsWith("/ping") && !firstPingAnsweredNs)
            firstPingAnsweredNs = clock_.nsecsElapsed();
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_delayMs;
};

// Turns the end of the coroutine into a flag that a plain loop can poll. Both pointers must stay
// valid until the flag is set.
QCoro::Task<> runBoot(BootController *boot, bool *done) {
    co_await boot->run();
    *done = true;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Stats {
    double median, p90, max;
};

// Takes a copy to sort and needs at least one value. With 100 samples it reads index 50 for the
// median and 90 for p90.
Stats statsOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 9 / 10], v.back()};
}

// Microseconds from the fastest ping answer to the route, one boot each.
std::vector<double> measure(int boots, bool firstRun, BenchServer &fast, BenchServer &slow) {
    std::vector<double> out;
    for (int i = 0; i < boots; ++i) {
        // A first run is one without this flag, so it is removed again before every such boot.
        if (firstRun)
            StorageManager::prefs->remove(u"isInstall"_s);
        fast.firstPingAnsweredNs.reset();
        slow.firstPingAnsweredNs.reset();
        httpConnection::con()->clearToken();
        BootController boot;
        boot.setFallbackListUrls({});
        std::optional<qint64> routedNs;
        QObject::connect(&boot, &BootController::nextRouteChanged, &boot,
                         [&] { routedNs = clock_.nsecsElapsed(); });
        bool done = false;
        // The task starts at once and goes on after its handle is dropped; `done` is what tells
        // when it has ended.
        runBoot(&boot, &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The fastest candidate is whichever server answered a ping first.
        std::optional<qint64> firstAnswer = fast.firstPingAnsweredNs;
        // If fast answered at 1.0 ms and slow at 31.0 ms, fast stays the reference; slow takes
        // over only when it was earlier or the sole one to answer.
        if (slow.firstPingAnsweredNs && (!firstAnswer || *slow.firstPingAnsweredNs < *firstAnswer))
            firstAnswer = slow.firstPingAnsweredNs;
        // A boot lacking either stamp gives no sample, so the result can be shorter than `boots`.
        if (routedNs && firstAnswer)
            out.push_back(double(*routedNs - *firstAnswer) / 1000.0);
        // Runs while `boot` is still in scope, so late replies find it alive.
        settle(60); // let the slower candidate and the start-up loads finish
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and becomes one boot.
    const int boots = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    clock_.start();

    QTemporaryDir dir;
    StorageManager::init(dir.filePath(u"preferences.json"_s));
    auto secrets = std::make_unique<MemorySecretStore>();
    secrets->values.insert(u"sessionToken"_s, u"tok"_s);
    secrets->values.insert(u"deviceId"_s, u"00000000-0000-4000-8000-000000000000"_s);
    SecretStore::setInstance(std::move(secrets));
    QCoro::waitFor(StorageManager::prefs->setInt(u"lastread"_s, 0));
    QCoro::waitFor(StorageManager::prefs->setBool(u"ombrel_onboarding_done"_s, true));

    BenchServer fast(0), slow(30);
    QTcpServer closed;
    // Listening and closing again yields a port nobody listens on, so connections to it are
    // refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 refusedPort = closed.serverPort();
    closed.close();
    Static::ip = {fast.httpsBase(), slow.httpsBase()};
    Static::aux = {u"http://127.0.0.1:%1/domain.txt"_s.arg(refusedPort)};

    for (bool firstRun : {false, true}) {
        if (!firstRun)
            QCoro::waitFor(StorageManager::prefs->setBool(u"isInstall"_s, true));
        measure(5, firstRun, fast, slow); // warm-up
        const std::vector<double> samples = measure(boots, firstRun, fast, slow);
        // statsOf cannot take an empty list.
        if (samples.empty()) {
            std::printf("no boot reached its route\n");
            return 1;
        }
        const Stats s = statsOf(samples);
        std::printf("%-48s boots %4zu  median %8.0f us  p90 %8.0f us  max %8.0f us\n",
                    firstRun ? "route after fastest ping, first run (+register):"
                             : "route after fastest ping, installed app:",
                    samples.size(), s.median, s.p90, s.max);
    }
    StorageManager::shutdown();
    return 0;
}

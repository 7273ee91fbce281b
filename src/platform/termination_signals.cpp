/*
 * A socket pair links the signal handler to the event loop. The handler writes the signal number
 * as one byte to one end, and a notifier on the other end calls drain(), which announces the
 * signal and then quits. install() sets up the pair and the watcher before it registers the
 * handler, so a first signal already finds both.
 */
#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_writeFd = -1;

void onSignal(int signalNumber) {
    // write() may change errno, and the interrupted code may be about to read it.
    const int saved = errno;
    const unsigned char n = static_cast<unsigned char>(signalNumber);
    // Nothing else is async-signal-safe enough to do here; a full pipe only loses a
    // repeat of a signal already on its way.
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &n, 1);
    errno = saved;
}

} // namespace

TerminationSignals *TerminationSignals::install() {
    static TerminationSignals *instance = nullptr;
    if (instance)
        return instance;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        qWarning("termination: no signal pipe (%s); signals end the program without saving", strerror(errno));
        return nullptr;
    }
    g_writeFd = fds[0];
    instance = new TerminationSignals(fds[1], QCoreApplication::instance());

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
    return instance;
}

TerminationSignals::TerminationSignals(int readFd, QObject *parent)
    : QObject(parent), m_readFd(readFd),
      m_notifier(new QSocketNotifier(readFd, QSocketNotifier::Read, this)) {
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
}

void TerminationSignals::drain() {
    unsigned char n = 0;
    int last = 0;
    // The socket is non-blocking, so the loop ends once it is empty. SIGINT (2) and then SIGTERM
    // (15) waiting together give one quit, reported as 15.
    while (::read(m_readFd, &n, 1) == 1)
        last = n;
    if (last == 0)
        return;
    qInfo("termination: signal %d, saving and quitting", last);
    Q_EMIT received(last);
    QCoreApplication::quit();
}

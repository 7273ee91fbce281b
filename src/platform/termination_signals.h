#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in a terminal, a closed terminal) into
// an orderly quit of the event loop, so that pending saves are flushed exactly as when the
// window is closed. The handler only writes to a pipe; the rest runs in the event loop.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers once per process; later calls return the same watcher.
    static TerminationSignals *install();

Q_SIGNALS:
    // Emitted in the event loop before the application is asked to quit.
    void received(int signalNumber);

private:
    explicit TerminationSignals(int readFd, QObject *parent = nullptr);
    void drain();

    int m_readFd;
    QSocketNotifier *m_notifier;
};

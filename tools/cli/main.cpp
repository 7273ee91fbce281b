// ombrel-cli: the catalogue, probes and subscriptions from a terminal, on the app's core.

#include "catalogue_commands.h"
#include "output.h"

#include "client/http_exchange.h"
#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include <unistd.h>

using namespace Qt::StringLiterals;
using cli::write;

namespace {

// Goes to standard output only for help. After a bad command line it goes to standard error, so a
// pipe that expects results never receives it.
const char kUsage[] = R"(Usage: ombrel-cli COMMAND [OPTIONS]

Commands that reach the catalogue service use this user's Ombrel installation (the same
preferences, device key, probe history and server address as the app). Progress goes to
standard error; results to standard output.

  list proxies|community|v2ray [--sort score|ping|time] [--pages N] [--probe] [--json]
            Find the catalogue server, register when needed, and print the list (the
            user's own proxies, the community proxies or the V2Ray configs). --pages loads
            N pages; --probe measures every server from this device (recorded in the
            history, as the cards do) and shows its latency and stability.
  best [proxy|proxies|v2ray] [--json]
            Test the community proxies (proxy, the default), the user's own proxies
            (proxies) or the V2Ray configs six at a time, rank them by latency (else the
            history's), stability and rating, and print the chosen link, so that it can
            be piped on. The reason and latency go to standard error.
  probe HOST:PORT|LINK... [--record] [--json]
            Measure the TCP handshake of each endpoint (HOST:PORT, [IPv6]:PORT, a tg:// or
            t.me proxy link, or a V2Ray link). Nothing is recorded unless --record.
  subscription [--top N] [--pages N] [--serve [ADDRESS:]PORT]
            Print the V2Ray configs that answer from this device, best first (at most N,
            default 10), as a subscription body: Base64 of one link a line. With --serve,
            answer it over HTTP instead (default port 8787, on 127.0.0.1 unless an address
            is given), ranking again for a request when the last ranking is over a minute
            old; one ranking runs at a time. Stops on Ctrl+C or SIGTERM.
  inspect [TEXT...]
            Print how each profile is read, one JSON object per line.
            Each TEXT is one profile (a share link or a JSON configuration). Without
            TEXT, standard input is read with one profile per line (a JSON configuration
            must be written on one line); blank lines are skipped.
  help      Print this text.

--json prints one JSON object per line; V2Ray configs carry the fields of inspect.
Colour is used only when standard output is a terminal (and NO_COLOR is unset).

Exit status:
  0  success
  1  nothing reachable or an empty list (also: input unreadable, output not written,
     the preference file unusable)
  2  bad command or option
  3  catalogue service error; its code (network_error, invalid_token, ...) is printed
     on standard error
  128+N  stopped by signal N before the end (130 for Ctrl+C); a --serve stopped by
     SIGINT or SIGTERM ends with 0
)";

// Everything on standard input, or the reason it could not be read (a directory, a closed
// descriptor): silence there would pass for an empty input.
std::optional<QByteArray> readStandardInput(QString *error) {
    QByteArray all;
    char buffer[65536];
    // Repeats until end of input or a real error. A read interrupted by a signal (EINTR) matches
    // none of the branches and is simply tried again.
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            // Only n bytes of the buffer are valid: a pipe or terminal often hands over less than
            // was asked for.
            all.append(buffer, n);
        } else if (n == 0) {
            // Empty input returns an empty array, which the caller can tell apart from the nullopt
            // of a failed read.
            return all;
        } else if (errno != EINTR) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
    }
}

// For mistakes main finds before the event loop starts. Those a command finds itself come back as
// cli::usage and are answered in runCommand.
int usageError(const QString &message) {
    write(stderr, message.toUtf8() + "\n\n" + kUsage);
    return cli::usage;
}

// Runs before setUpInstallation and without the event loop. The exit status depends on reading and
// writing alone: a text that is no valid profile still gets its line of fields.
int inspect(const QStringList &args) {
    if (!args.isEmpty()) {
        // Arguments are taken as they are, neither trimmed nor skipped when blank, unlike the
        // lines of standard input.
        for (const QString &text : args)
            write(stdout, cli::jsonLine(cli::linkFields(text)));
        return cli::outputWritten() ? 0 : 1;
    }
    QString error;
    const std::optional<QByteArray> input = readStandardInput(&error);
    if (!input) {
        write(stderr, "Cannot read standard input: " + error.toLocal8Bit() + "\n");
        return 1;
    }
    // Trimming also removes the carriage return of Windows line ends. "a\r\n\nb\n" splits into
    // "a\r", "", "b" and "", and prints two objects.
    for (const QString &line : QString::fromUtf8(*input).split(u'\n')) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            write(stdout, cli::jsonLine(cli::linkFields(text)));
    }
    return cli::outputWritten() ? 0 : 1;
}

// The library's debug lines would drown the progress; warnings still show.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    // Going through cli::write means that stopWriting silences library warnings too.
    write(stderr, message.toLocal8Bit() + '\n');
}

// A server stopped by a signal ends normally; a command cut short does not.
bool g_serving = false;
// Zero until a signal arrives; main reads it once the event loop has ended.
int g_signal = 0;

// The parameters are taken by value because the coroutine outlives the timer callback that starts
// it; references would dangle after the first suspension.
QCoro::Task<> runCommand(QString command, QStringList args) {
    // Stays at usage when no name matches. A new command must be added both here and to the list
    // of names main accepts.
    int rc = cli::usage;
    if (command == u"list")
        rc = co_await cli::list(args);
    else if (command == u"best")
        rc = co_await cli::best(args);
    else if (command == u"probe")
        rc = co_await cli::probe(args);
    else if (command == u"subscription")
        rc = co_await cli::subscription(args);
    if (rc == cli::usage)
        write(stderr, QByteArray("\n") + kUsage);
    // keepRunning is no exit status: the coroutine ends but the event loop goes on, until a signal
    // quits it.
    if (rc == cli::keepRunning)
        g_serving = true;
    else
        QCoreApplication::exit(rc);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Qt derives its default settings and data locations from these two names, so they are set
    // before the installation is opened.
    QCoreApplication::setApplicationName(u"Ombrel"_s);
    QCoreApplication::setOrganizationName(u"Ombrel"_s);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    if (args.isEmpty())
        return usageError(u"No command given."_s);
    const QString command = args.takeFirst();
    if (command == u"help" || command == u"--help" || command == u"-h") {
        write(stdout, kUsage);
        return 0;
    }
    if (command == u"inspect")
        return inspect(args);
    if (command != u"list" && command != u"best" && command != u"probe" && command != u"subscription")
        return usageError(u"Unknown command: "_s + command);

    if (!qEnvironmentVariableIsSet("OMBREL_CLI_DEBUG"))
        qInstallMessageHandler(quietHandler);
    // Ctrl+C quits the event loop, so probe results already taken are saved.
    QObject::connect(TerminationSignals::install(), &TerminationSignals::received, &app,
                     [](int signalNumber) { g_signal = signalNumber; });
    cli::setUpInstallation();
    // Deferred until exec() is running: QCoreApplication::exit has no effect before that, so a
    // command finishing without suspending would leave the loop running for good.
    QTimer::singleShot(0, &app, [command, args] { runCommand(command, args); });
    int rc = app.exec();
    // SIGINT (2) gives 130 and SIGTERM (15) gives 143. While serving, the loop's own exit code
    // stands.
    if (g_signal != 0 && !g_serving)
        rc = 128 + g_signal;
    // Work cut short ends here, quietly, while the objects it reports to still exist.
    cli::stopWriting();
    // Must come after stopWriting, since cancelled exchanges may still report their end, and
    // before the teardown of what they report to.
    HttpExchange::cancelAllOpen();
    cli::tearDownInstallation();
    return rc;
}

// ombrel-catalogue: the local catalogue service on loopback, for the demo and for tests.
#include "build_settings.h"
#include "catalogue_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using catalogue_service::CatalogueServer;
using catalogue_service::DemoSize;

namespace {

// Connected socket pair that carries a signal into the event loop: the handler writes to [0] and
// the notifier reads from [1]. It is global because a signal handler receives no context pointer.
int g_signalPipe[2] = {-1, -1};

// Runs at an arbitrary point of the program, so it does nothing but call write, which is
// async-signal-safe. Calling quit from here would not be.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so the service shuts down like any Qt program.
void quitOnSignals(QCoreApplication &app) {
    // The pair must exist before the handlers are installed, or a signal would write to descriptor
    // -1. If it cannot be made, the default actions stay and a signal ends the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        // Two quick signals leave two bytes and only one is read, so without this the notifier
        // would fire again for the second.
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that can be restarted carry on after the handler instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Returns the exit status, so main can report and leave in one statement.
int fail(const QString &message) {
    std::fprintf(stderr, "ombrel-catalogue: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Name and version have to be set before the arguments are parsed, because --version prints
    // them.
    QCoreApplication::setApplicationName(QStringLiteral("ombrel-catalogue"));
    QCoreApplication::setApplicationVersion(BuildSettings::appVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local Ombrel catalogue service (loopback only)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("Port to listen on; 0 picks a free one."),
                                     QStringLiteral("port"), QString::number(BuildSettings::devPort));
    const QCommandLineOption hostOpt(QStringLiteral("host"),
                                     QStringLiteral("Address in 127.0.0.0/8 to bind."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption dbOpt(QStringLiteral("db"),
                                   QStringLiteral("SQLite file; in memory when not given."),
                                   QStringLiteral("file"));
    const QCommandLineOption seedOpt(
        QStringLiteral("seed"),
        QStringLiteral("Catalogue to load: demo, large (demo with 1000 community "
                       "proxies) or none."),
        QStringLiteral("name"), QStringLiteral("none"));
    const QCommandLineOption encryptOpt(
        QStringLiteral("encrypt"), QStringLiteral("Send list payloads encrypted ({\"encrypted\": ...})."));
    const QCommandLineOption updateOpt(
        QStringLiteral("update"), QStringLiteral("Update state: none, optional or forced (demo: optional)."),
        QStringLiteral("state"));
    // Has no default value, since leaving the option out and passing an empty address mean
    // different things; isSet tells them apart below.
    const QCommandLineOption domainFileOpt(QStringLiteral("domain-file-target"),
                                           QStringLiteral("Base address named by the encrypted domain file "
                                                          "(default: this service; empty: 404)."),
                                           QStringLiteral("url"));
    const QCommandLineOption fallbackOpt(
        QStringLiteral("fallback-domains"),
        QStringLiteral("Comma-separated base addresses listed in domains.json "
                       "(default: this service)."),
        QStringLiteral("urls"));
    const QCommandLineOption faultOpt(
        QStringLiteral("fault"),
        QStringLiteral(
            "Fault for a path, repeatable: PATH=delay:MS | status:CODE[:ERROR] | non_json | endless | "
            "undecryptable | close, optional @N for the first N requests (e.g. api/proxies=status:500@1)."),
        QStringLiteral("rule"));
    const QCommandLineOption quietOpt(QStringLiteral("quiet"), QStringLiteral("Do not log requests."));
    parser.addOptions({portOpt, hostOpt, dbOpt, seedOpt, encryptOpt, updateOpt, domainFileOpt, fallbackOpt,
                       faultOpt, quietOpt});
    // Handles --help, --version and unknown options itself and then ends the process, so the code
    // below sees only known options.
    parser.process(app);

    bool portOk = false;
    // Parsed wider than a port so that the range can be tested: 65536 would turn into 0 in the
    // quint16 cast below and quietly ask for a free port.
    const uint port = parser.value(portOpt).toUInt(&portOk);
    if (!portOk || port > 65535)
        return fail(QStringLiteral("bad --port"));
    const QHostAddress host(parser.value(hostOpt));
    const QString seed = parser.value(seedOpt);
    // Needed because the loading step below treats any name other than "none" and "large" as the
    // standard demo.
    if (seed != QLatin1String("demo") && seed != QLatin1String("large") && seed != QLatin1String("none"))
        return fail(QStringLiteral("unknown --seed %1").arg(seed));

    // Stays empty when the option is absent, so that the seed's own update state is left alone.
    std::optional<CatalogueServer::UpdateState> update;
    if (parser.isSet(updateOpt)) {
        const QString state = parser.value(updateOpt);
        if (state == QLatin1String("none"))
            update = CatalogueServer::UpdateState::none;
        else if (state == QLatin1String("optional"))
            update = CatalogueServer::UpdateState::optional;
        else if (state == QLatin1String("forced"))
            update = CatalogueServer::UpdateState::forced;
        else
            return fail(QStringLiteral("unknown --update %1").arg(state));
    }

    // Declared after app, so it is destroyed before the application object on each way out of
    // main.
    CatalogueServer server;
    server.setDatabasePath(parser.value(dbOpt));
    server.setEncryptPayloads(parser.isSet(encryptOpt));
    // Rules are applied in the order given, and the first one that does not parse ends the program
    // before the service starts.
    for (const QString &rule : parser.values(faultOpt)) {
        const auto fault = CatalogueServer::parseFault(rule);
        if (!fault)
            return fail(QStringLiteral("bad --fault %1").arg(rule));
        server.setFault(fault->first, fault->second);
    }
    if (parser.isSet(domainFileOpt) && !server.setDomainFileTarget(parser.value(domainFileOpt)))
        return fail(QStringLiteral("--domain-file-target must be a loopback address"));
    // Empty parts are dropped, so "a,,b," yields two addresses.
    if (parser.isSet(fallbackOpt) &&
        !server.setFallbackDomains(parser.value(fallbackOpt).split(QLatin1Char(','), Qt::SkipEmptyParts)))
        return fail(QStringLiteral("--fallback-domains must be loopback addresses"));

    if (!server.start(quint16(port), host))
        return fail(server.errorString());
    if (seed != QLatin1String("none") &&
        !server.loadDemoSeed(seed == QLatin1String("large") ? DemoSize::large : DemoSize::standard))
        return fail(server.errorString());
    // Comes after the seed, whose default state is optional, so that an explicit choice is the
    // last one set.
    if (update)
        server.setUpdateState(*update);
    if (!parser.isSet(quietOpt)) {
        QObject::connect(&server, &CatalogueServer::requestLogged, &server, [](const QString &line) {
            std::fprintf(stderr, "%s\n", qPrintable(line));
            std::fflush(stderr);
        });
    }
    // Installed before the address is printed, so a script that waits for that line can send
    // SIGTERM straight away and still get an orderly exit. A signal that arrives before exec waits
    // as a byte in the socket.
    quitOnSignals(app);

    // Printed once the service is bound and seeded. The address goes to stdout and request lines
    // to stderr, so the two do not mix; the flush matters because piped output is buffered and
    // exec blocks.
    std::printf("listening on %s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}

// Launch → first frame and launch → interactive shell of the real application on an
// installed start against the local catalogue service, side by side with a bare Qt Quick
// window (bench/bare_window), started alternately so both see the same machine load.
//
//   build/bench/startup [--runs N] [--port P] [--platform xvfb|offscreen]
//
// Times are wall clock from starting the process to reading its "startup: …" lines
// (logging category ombrel.startup). The shell figure of the application includes the
// catalogue's answers to the boot; "route named" splits them off: first frame → route
// named is the boot waiting on the service, route named → interactive is the client's own.
#include "build_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// Launches the application and a bare window in turn as separate processes and prints the medians
// of their start-up times. main first tries to hand the whole run to a copy of itself in a private
// network namespace; otherwise it prepares a temporary home, a display and the catalogue service,
// and does one start that is not counted. Each start goes through measure, which turns the
// program's log lines into the times held here; an empty time means its line was not seen. main
// collects complete starts per program, and median reduces them for the closing table.
struct Start {
    std::optional<double> firstFrame, routeNamed, interactive; // ms after launch
    QByteArray output;
};

// Averages the two middle values of an even count, so 100 and 140 give 120. An empty list gives 0,
// which the ratios in main allow for.
double median(QList<double> v) {
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Tries a fresh socket each time, waiting up to 200 ms for the connection and then pausing 100 ms,
// so it can overrun the limit by about one attempt.
bool waitForPort(quint16 port, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (s.waitForConnected(200))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// Starts `program`, follows its startup lines until it is interactive (or `timeoutMs`),
// then lets it run `lingerMs` more and ends it as a logout would.
Start measure(const QString &program, const QStringList &args, const QProcessEnvironment &env, int timeoutMs,
              int lingerMs = 0) {
    Start start;
    QProcess process;
    process.setProcessEnvironment(env);
    // Qt may log to stderr; merged, both streams reach the one handler below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    QEventLoop loop;
    QByteArray pending;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        // Taken before reading and parsing, so that work is not counted. All lines arriving in one
        // chunk share this time.
        const double now = clock.nsecsElapsed() / 1e6;
        pending += process.readAllStandardOutput();
        qsizetype nl;
        // Only whole lines are examined. If a chunk ends in "startup: fir", that stays in
        // `pending` until the rest arrives.
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl);
            pending.remove(0, nl + 1);
            start.output += line + '\n';
            // The first sighting counts; a repeated line does not move the time.
            if (line.contains("startup: first frame") && !start.firstFrame)
                start.firstFrame = now;
            else if (line.contains("startup: route named") && !start.routeNamed)
                start.routeNamed = now;
            else if (line.contains("startup: shell interactive") && !start.interactive) {
                start.interactive = now;
                // Ends the wait but not the reading: the handler stays connected and goes on
                // collecting output while the process lingers.
                loop.quit();
            }
        }
    });
    // A program that exits early ends the wait too, leaving the missing times empty.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Started before the process, so creating and loading it is part of every figure.
    clock.start();
    process.start(program, args);
    loop.exec();
    if (lingerMs > 0 && process.state() == QProcess::Running) {
        QEventLoop linger;
        // A nested event loop rather than a sleep, so the output pipe is still emptied meanwhile.
        QTimer::singleShot(lingerMs, &linger, &QEventLoop::quit);
        linger.exec();
    }
    if (process.state() == QProcess::Running) {
        process.terminate();
        // The polite request gets ten seconds before the process is killed.
        if (!process.waitForFinished(10000))
            process.kill();
    }
    // Collects the process after a kill; it returns at once if it has already ended.
    process.waitForFinished(3000);
    return start;
}

QString fmt(const std::optional<double> &v) {
    return v ? QString::number(*v, 'f', 0) : QStringLiteral("–");
}

// Runs this benchmark again in a network namespace of its own where the system allows it,
// so the app's built-in catalogue addresses reach only this run's service, even beside a
// `make run`. Returns the exit code, or nothing when it cannot (then it runs here).
std::optional<int> rerunIsolated(const QStringList &arguments) {
    // Set by the outer run just before it starts the copy, which would otherwise start yet another
    // one.
    if (qEnvironmentVariableIsSet("OMBREL_BENCH_ISOLATED"))
        return std::nullopt;
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return std::nullopt;
    QStringList how{QStringLiteral("-n")};
    // An ordinary user may not create a network namespace directly; -r first maps the user to root
    // in a user namespace.
    if (::geteuid() != 0)
        how.prepend(QStringLiteral("-r"));
    // Tries the same options on a harmless command, because a system may have unshare installed
    // and still forbid its use.
    if (QProcess::execute(unshare, how + QStringList{QStringLiteral("true")}) != 0)
        return std::nullopt;
    qputenv("OMBREL_BENCH_ISOLATED", "1");
    QProcess again;
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    // A new network namespace starts with its loopback down, so it is brought up first. After `sh
    // -c script`, the next argument becomes $0 and the rest $@, so the full argument list restarts
    // this program with its options unchanged. exec replaces the shell, which makes the exit code
    // the benchmark's own.
    again.start(unshare, how +
                             QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                         QStringLiteral("ip link set lo up && exec \"$0\" \"$@\"")} +
                             arguments);
    // No time limit, since the length of the run depends on --runs.
    again.waitForFinished(-1);
    return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Comes before option parsing and any set-up, so the outer process leaves nothing to tidy when
    // the copy does the work.
    if (const auto rc = rerunIsolated(app.arguments()))
        return *rc;
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Start-up of Ombrel beside a bare Qt Quick window."));
    options.addHelpOption();
    options.addOption({QStringLiteral("runs"), QStringLiteral("Starts of each."), QStringLiteral("n"),
                       QStringLiteral("10")});
    options.addOption({QStringLiteral("port"),
                       QStringLiteral("Port of the catalogue service started for the run."),
                       QStringLiteral("port"), QString::number(BuildSettings::devPort)});
    options.addOption({QStringLiteral("platform"),
                       QStringLiteral("xvfb (a private X display, software GL; the default when Xvfb is "
                                      "installed) or offscreen."),
                       QStringLiteral("name")});
    options.process(app);

    const QString bin = QCoreApplication::applicationDirPath();
    const QString ombrel = QDir::cleanPath(bin + QStringLiteral("/../bin/ombrel"));
    const QString catalogue = QDir::cleanPath(bin + QStringLiteral("/../bin/ombrel-catalogue"));
    const QString bare = bin + QStringLiteral("/bare_window");
    for (const QString &exe : {ombrel, catalogue, bare}) {
        if (!QFileInfo(exe).isExecutable()) {
            std::fprintf(stderr, "missing %s (build the ombrel, ombrel-catalogue and bare_window targets)\n",
                         qPrintable(exe));
            return 1;
        }
    }
    // Zero, a negative number or text that is not a number all become one run.
    const int runs = std::max(1, options.value(QStringLiteral("runs")).toInt());
    const quint16 port = quint16(options.value(QStringLiteral("port")).toUInt());
    QString platform = options.value(QStringLiteral("platform"));
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (platform.isEmpty())
        platform = xvfb.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xvfb");

    QTemporaryDir work;
    const QString home = work.path() + QStringLiteral("/home");
    // Opening a file does not create its directories, so they must exist first.
    QDir().mkpath(home + QStringLiteral("/config/ombrel"));
    {
        // Past the onboarding; pointed at this run's service when it is not on the built-in port.
        QFile prefs(home + QStringLiteral("/config/ombrel/preferences.json"));
        prefs.open(QIODevice::WriteOnly);
        QByteArray json = R"("ombrel_onboarding_done":{"t":"b","v":true})";
        if (port != BuildSettings::devPort)
            json += R"(,"domain":{"t":"s","v":"http://127.0.0.1:)" + QByteArray::number(port) + R"(/"})";
        prefs.write("{" + json + "}\n");
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These four send configuration, cache and data to the temporary home, so the starts keep away
    // from the files of the user running them.
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("OMBREL_SECRET_STORE"), QStringLiteral("file"));
    // Without this rule the bare window, whose category starts at warning level, would log no
    // startup lines and each of its starts would run into the timeout.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("ombrel.startup.info=true"));

    QProcess display;
    if (platform == QLatin1String("xvfb")) {
        if (xvfb.isEmpty()) {
            std::fprintf(stderr, "Xvfb is not installed\n");
            return 1;
        }
        // Takes the first display number from 90 up without a lock file; if /tmp/.X90-lock exists,
        // it tries 91.
        int n = 90;
        while (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            ++n;
        display.start(xvfb,
                      {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("1280x1000x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        // The server accepts clients only once its socket exists. The wait is at most 100 times 50
        // ms, or 5 seconds.
        for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i)
            QThread::msleep(50);
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(n));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    } else {
        // Reached for any platform name other than xvfb, not just for offscreen.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.setStandardOutputFile(QProcess::nullDevice());
    service.start(catalogue, {QStringLiteral("--port"), QString::number(port), QStringLiteral("--seed"),
                              QStringLiteral("demo"), QStringLiteral("--encrypt"), QStringLiteral("--quiet"),
                              QStringLiteral("--db"), work.path() + QStringLiteral("/catalogue.sqlite")});
    // A started process may not be listening yet, so the port is probed for up to ten seconds as
    // well.
    if (!service.waitForStarted() || !waitForPort(port, 10000)) {
        std::fprintf(stderr, "the catalogue service did not start on port %u (in use?)\n", port);
        return 1;
    }

    // The first start registers the installation; every measured one is a later start.
    const Start first = measure(ombrel, {}, env, 60000, 3000);
    if (!first.interactive) {
        std::fprintf(stderr, "the first start never reached the shell:\n%s\n", first.output.constData());
        return 1;
    }

    std::printf("platform %s, %d starts each, alternating; ms after launch\n", qPrintable(platform), runs);
    std::printf("bare, sw: the bare window on Qt Quick's software renderer\n");
    std::printf("%-4s %-12s %12s %14s %18s\n", "run", "program", "first frame", "route named",
                "shell interactive");
    // The bare window twice: on Qt's default renderer, and on the software renderer that
    // Ombrel picks where OpenGL is itself software, so both comparisons are in view.
    QProcessEnvironment softEnv = env;
    softEnv.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    // Each start adds one value to `frame` and one to `shell`. `boot` and `own` grow only when a
    // route was named, which the bare window never reports.
    struct Program {
        const char *name;
        QString exe;
        QProcessEnvironment env;
        QList<double> frame, shell, boot, own;
    };
    Program programs[] = {{"bare window", bare, env, {}, {}, {}, {}},
                          {"bare, sw", bare, softEnv, {}, {}, {}, {}},
                          {"ombrel", ombrel, env, {}, {}, {}, {}}};
    constexpr int kPrograms = 3;
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < kPrograms; ++k) {
            // Shifts the order by one each run: 0, 1, 2, then 1, 2, 0, then 2, 0, 1, so no program
            // always goes first.
            Program &p = programs[(i + k) % kPrograms];
            const bool isApp = p.exe == ombrel;
            // The bare window is ended as soon as it is interactive and is given half the time
            // limit.
            const Start s = isApp ? measure(p.exe, {}, p.env, 60000, 500) : measure(p.exe, {}, p.env, 30000);
            std::printf("%-4d %-12s %12s %14s %18s\n", i + 1, p.name, qPrintable(fmt(s.firstFrame)),
                        qPrintable(fmt(s.routeNamed)), qPrintable(fmt(s.interactive)));
            // Shows each row at once even when the output goes to a pipe or file.
            std::fflush(stdout);
            // An incomplete start stays visible as a dash in its row but is left out of the
            // medians, so `frame` and `shell` always describe the same starts.
            if (!s.firstFrame || !s.interactive)
                continue;
            p.frame << *s.firstFrame;
            p.shell << *s.interactive;
            if (s.routeNamed) {
                p.boot << *s.routeNamed - *s.firstFrame;
                p.own << *s.interactive - *s.routeNamed;
            }
        }
    }
    // The indexes follow the order of the array above and must change with it.
    const Program &bareGl = programs[0], &bareSw = programs[1], &omb = programs[2];
    // Returns 0 instead of dividing when the bare window has no samples.
    const auto ratio = [](double x, double y) { return y > 0 ? x / y : 0; };
    const double bf = median(bareGl.frame), bs = median(bareGl.shell), sf = median(bareSw.frame),
                 ss = median(bareSw.shell), af = median(omb.frame), ai = median(omb.shell);
    std::printf("\nmedians (ms)           bare window  bare, sw  ombrel  ombrel/bare  ombrel/bare sw\n");
    std::printf("launch → first frame   %11.0f %9.0f %7.0f %11.2f× %14.2f×\n", bf, sf, af, ratio(af, bf),
                ratio(af, sf));
    std::printf("launch → interactive   %11.0f %9.0f %7.0f %11.2f× %14.2f×\n", bs, ss, ai, ratio(ai, bs),
                ratio(ai, ss));
    // The total is a difference of two medians, while the parts are medians of per-start
    // differences, so they need not add up exactly.
    std::printf("ombrel: first frame → interactive %.0f ms = boot waiting on the service %.0f ms "
                "+ route named → interactive %.0f ms\n",
                ai - af, median(omb.boot), median(omb.own));

    // Stopped before main returns, because its database lies in the temporary directory that is
    // deleted then.
    service.terminate();
    service.waitForFinished(5000);
    // Running only when a private display was started; offscreen runs skip this.
    if (display.state() == QProcess::Running) {
        display.terminate();
        display.waitForFinished(5000);
    }
    return 0;
}

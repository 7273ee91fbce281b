/*
 * Implements the command-line verbs that list servers, choose the best one, probe endpoints, and
 * print or serve a V2Ray subscription. Apart from probe, which works on its arguments alone, each
 * verb checks its options, connects to the service and loads a list through a shared controller
 * before any testing. Results go to standard output and progress is reported separately, so the
 * output can be piped. A failed page request leaves its reason in g_failure, from which
 * serviceFailure builds the message. setUpInstallation has to run before a command, because the
 * controllers and services are looked up rather than passed in.
 */
#include "catalogue_commands.h"

#include "output.h"

#include "base/service_locator.h"
#include "catalogue/proxy.h"
#include "catalogue/v2ray_config.h"
#include "client/api_exception.h"
#include "client/pages.h"
#include "controllers/best_server_run.h"
#include "controllers/boot_controller.h"
#include "controllers/proxy_controller.h"
#include "controllers/v2ray_controller.h"
#include "i18n/app_translations.h"
#include "platform/pref_store.h"
#include "quality/server_quality_service.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <cmath>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace cli {

namespace {

// The last failure of a list request, so the exit status can name the service's code.
std::optional<ApiException> g_failure;

// Rethrows the stored exception just to sort it by type. An ApiException is kept with its own
// code; anything else is filed under "bad_response" with a description as its message.
void remember(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        g_failure = e;
    } catch (...) {
        g_failure = ApiException{u"bad_response"_s, describeError(error)};
    }
}

// Stands between the controller and the real fetch to note a failure on its way through. It
// rethrows, so the controller still sees the error. The co_await has to sit inside the try, or an
// error raised after suspension would escape it. The kind is taken by value so that the coroutine
// owns it while suspended.
QCoro::Task<ProxyPage> proxyPage(QString kind, int page) {
    try {
        co_return co_await fetchProxyPage(kind, page);
    } catch (...) {
        remember(std::current_exception());
        throw;
    }
}

// The same wrapper for V2Ray pages; loadV2ray installs it as the controller's fetcher.
QCoro::Task<V2rayPage> v2rayPage(int page, int perPage, ProxySort sort) {
    try {
        co_return co_await fetchV2rayPage(page, perPage, sort);
    } catch (...) {
        remember(std::current_exception());
        throw;
    }
}

// Returns the status so that a command can report the problem and end in one statement.
int usageProblem(const QString &message) {
    progress(message);
    return usage;
}

// Falls back to "network_error" when a load failed without an exception having been recorded by
// the fetch wrappers.
int serviceFailure(const QString &what) {
    const ApiException e = g_failure.value_or(ApiException{u"network_error"_s, u"no answer"_s});
    progress(what + u": "_s + e.message + u" ("_s + e.code + u")"_s);
    return serviceError;
}

// Discovery and registration as the app does them at start; the exit status when they fail.
QCoro::Task<std::optional<int>> connectService() {
    progress(u"Finding a catalogue server…"_s);
    BootController *boot = BootController::to();
    co_await boot->run();
    if (!boot->storeProblem().isEmpty()) {
        // Nothing could be kept: every run would register as a new installation.
        progress(u"The preference file %1 cannot be used (%2); nothing was done."_s.arg(
            boot->storePath(), boot->storeProblem()));
        co_return nothing;
    }
    if (!boot->keptAsidePath().isEmpty())
        progress(u"A damaged preference file was kept aside as %1."_s.arg(boot->keptAsidePath()));
    if (boot->failed()) {
        progress(u"No catalogue server answered (network_error)."_s);
        co_return serviceError;
    }
    // This is a notice and not a failure: the command carries on with the service as it is.
    if (boot->forceUpdate())
        progress(u"This version of Ombrel is no longer supported by the service; please update."_s);
    co_return std::nullopt;
}

// Result of parseOptions. A non-empty error means parsing stopped early and the other members are
// incomplete. An option whose value may be left out is stored with an empty string when given
// bare, so its presence has to be tested with contains.
struct Options {
    QStringList positional;
    QHash<QString, QString> values;
    QStringList flags;
    QString error;
};

// `valued` options take the next argument; `flags` stand alone.
Options parseOptions(const QStringList &args, const QStringList &valued, const QStringList &flags,
                     const QStringList &optionalValue = {}) {
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (valued.contains(a) || optionalValue.contains(a)) {
            // A following argument that starts with "--" is not taken as a value: "--sort --json"
            // is an error, while "--serve --top 5" leaves --serve empty. A single dash does pass,
            // so "--top -5" is stored here and refused later by positiveNumber.
            if (i + 1 < args.size() && !args.at(i + 1).startsWith(u"--"_s)) {
                // The increment skips the value on the next round, so it is not read again as a
                // positional argument. If an option is repeated, the last value wins.
                o.values.insert(a, args.at(++i));
            } else if (optionalValue.contains(a)) {
                o.values.insert(a, QString());
            } else {
                o.error = a + u" needs a value."_s;
                return o;
            }
        } else if (flags.contains(a)) {
            o.flags << a;
        } else if (a.startsWith(u"--"_s)) {
            o.error = u"Unknown option: "_s + a;
            return o;
        } else {
            o.positional << a;
        }
    }
    return o;
}

// Gives no value for text that is not a whole number, for zero and negatives, and for numbers too
// large for an int.
std::optional<int> positiveNumber(const QString &text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n > 0 ? std::optional<int>(n) : std::nullopt;
}

// Matches the exact lower-case names; an empty result lets the caller word its own usage message.
std::optional<ProxySort> sortNamed(const QString &name) {
    if (name == u"score")
        return ProxySort::score;
    if (name == u"ping")
        return ProxySort::ping;
    if (name == u"time")
        return ProxySort::time;
    return std::nullopt;
}

// The port stays text because that is the form in which it is probed and turned into a key.
struct Endpoint {
    QString host;
    QString port;
};

// Probes the endpoints six at a time, as the best-server card does, with progress on
// standard error. Keyed by ServerQualityService::keyFor.
QCoro::Task<QHash<QString, std::optional<int>>> probeAll(QList<Endpoint> endpoints, bool record) {
    // Maps each probed endpoint to its latency, or to an empty optional when it did not answer. An
    // endpoint listed twice ends up as one entry that holds the later result.
    QHash<QString, std::optional<int>> live;
    ServerQualityService *quality = ServerQualityService::instance();
    for (int offset = 0; offset < endpoints.size(); offset += BestServerRun::waveSize) {
        const QList<Endpoint> wave = endpoints.mid(offset, BestServerRun::waveSize);
        // A QCoro task starts running when it is created, so filling this vector launches the
        // whole wave at once. The loop below then collects the results in order, and the next wave
        // starts when the slowest probe of this one is done.
        std::vector<QCoro::Task<std::optional<int>>> probes;
        for (const Endpoint &e : wave)
            probes.push_back(record ? quality->probeAndRecord(e.host, e.port)
                                    : quality->probe(e.host, e.port));
        for (int i = 0; i < int(probes.size()); ++i) {
            std::optional<int> latency;
            try {
                // A probe that throws counts as unreachable, so one bad endpoint does not end the
                // whole batch.
                latency = co_await std::move(probes[i]);
            } catch (...) {
            }
            live.insert(ServerQualityService::keyFor(wave.at(i).host, wave.at(i).port), latency);
        }
        // The last wave may be short: with 8 endpoints and waves of six the messages read 6 of 8,
        // then 8 of 8.
        progress(u"Probed %1 of %2"_s.arg(offset + wave.size()).arg(endpoints.size()));
    }
    co_return live;
}

// Keeps the field present in the JSON, with null standing for "no value".
QJsonValue orNull(std::optional<int> v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// Turns the stored fraction into a whole percentage, rounding halves up: 0.875 becomes 88. Without
// a stored value the result is empty, not zero.
std::optional<int> stabilityPercent(const QString &host, const QString &port) {
    const std::optional<double> s = ServerQualityService::instance()->stabilityFor(host, port);
    return s ? std::optional<int>(int(std::lround(*s * 100))) : std::nullopt;
}

// Tells apart two cases that both lack a latency: "-" when no probe was asked for, and
// "unreachable" when the probe got no answer.
QString latencyText(std::optional<int> ms, bool probed) {
    if (!probed)
        return u"-"_s;
    return latencyColoured(ms ? u"%1 ms"_s.arg(*ms) : u"unreachable"_s, ms);
}

QString percentText(std::optional<int> p) {
    return p ? u"%1%"_s.arg(*p) : u"-"_s;
}

// Written in UTC so that the JSON does not depend on the time zone of the machine.
QJsonValue dateValue(const std::optional<QDateTime> &at) {
    return at ? QJsonValue(at->toUTC().toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

// The V2Ray configs that a TCP probe says something about, as proxies for the ranking.
QList<Proxy> asProxies(const QList<V2rayConfig> &configs) {
    // The V2Ray link has no place in a Proxy and is lost here. The id is carried over so that best
    // and rankedLinks can find the link again after ranking.
    QList<Proxy> out;
    for (const V2rayConfig &c : configs) {
        if (!V2rayListModel::pingable(c))
            continue;
        Proxy p;
        p.id = c.id;
        p.address = c.parsed.host;
        p.port = c.parsed.port;
        p.percent = c.percent;
        p.createdAt = c.createdAt;
        out.append(p);
    }
    return out;
}

// Loads the first page (and up to `pages` in all) of the V2Ray list in the order `sort`.
// Both stop, as failed, once their controller is gone (the program ending meanwhile).
QCoro::Task<bool> loadV2ray(ProxySort sort, int pages, bool force) {
    // A guarded pointer that turns null if the controller is destroyed during one of the waits
    // below, which is why it is tested again after each of them.
    const QPointer<V2rayController> vc = V2rayController::to();
    // Installed before any loading in this function, so that a failure of these requests is
    // recorded for serviceFailure.
    vc->setFetcher(&v2rayPage);
    vc->setSort(sort);
    // Waits out a load that is already under way, so that the check for an empty list below sees
    // its outcome.
    while (vc && vc->loading())
        co_await QCoro::sleepFor(20ms);
    // A list that is already there is reused unless the caller forces a reload; the subscription
    // server does so for each ranking.
    if (vc && (force || vc->items().isEmpty()))
        co_await vc->load(force);
    while (vc && vc->loading())
        co_await QCoro::sleepFor(20ms);
    if (!vc || vc->loadFailed())
        co_return false;
    // The first page is in by now, so counting starts at 2: with 3 pages asked for, at most two
    // more are requested, fewer if the list ends. From here on the result depends just on the
    // controller still existing.
    for (int page = 2; page <= pages && vc && vc->hasMore(); ++page) {
        progress(u"Loading page %1…"_s.arg(page));
        co_await vc->loadMore();
    }
    co_return bool(vc);
}

// The kind is taken by reference, so the caller's string has to live until the task ends. The
// callers here await it at once with a local of their own.
QCoro::Task<bool> loadProxies(const QString &kind, ProxySort sort, int pages) {
    const QPointer<ProxyController> pc = ProxyController::to();
    // The lambda hands the kind on to proxyPage by value, so the running request does not depend
    // on the controller's string.
    pc->setFetcher([](const QString &k, int page) { return proxyPage(k, page); });
    pc->setSort(sort);
    co_await pc->load(kind, false);
    if (!pc || pc->error())
        co_return false;
    for (int page = 2; page <= pages && pc && pc->hasMoreFor(kind); ++page) {
        progress(u"Loading page %1…"_s.arg(page));
        co_await pc->loadMore(kind);
    }
    co_return bool(pc);
}

} // namespace

// Storage comes first because the services are created on top of it. The boot and quality services
// are made at once, while the two list controllers are registered as factories.
void setUpInstallation() {
    StorageManager::init();
    ServiceLocator::put(new BootController);
    ServiceLocator::put(new ServerQualityService);
    ServiceLocator::lazyPut<ProxyController>([] { return new ProxyController; });
    ServiceLocator::lazyPut<V2rayController>([] { return new V2rayController; });
}

void tearDownInstallation() {
    // The reverse of the set-up order: the services are let go before the storage is shut down.
    ServiceLocator::reset();
    StorageManager::shutdown();
}

// --- list ---------------------------------------------------------------------

QCoro::Task<int> list(QStringList args) {
    // The options are checked in full before connecting, so a typing error costs no network
    // traffic.
    const Options o = parseOptions(args, {u"--sort"_s, u"--pages"_s}, {u"--probe"_s, u"--json"_s});
    if (!o.error.isEmpty() || o.positional.size() != 1) {
        progress(o.error.isEmpty() ? u"list takes one of proxies, community, v2ray."_s : o.error);
        co_return usage;
    }
    const QString what = o.positional.first();
    if (what != u"proxies" && what != u"community" && what != u"v2ray")
        co_return usageProblem(u"list takes one of proxies, community, v2ray."_s);
    const std::optional<ProxySort> sort = sortNamed(o.values.value(u"--sort"_s, u"time"_s));
    const std::optional<int> pages = positiveNumber(o.values.value(u"--pages"_s, u"1"_s));
    if (!sort)
        co_return usageProblem(u"--sort takes score, ping or time."_s);
    if (!pages)
        co_return usageProblem(u"--pages takes a number from 1."_s);
    const bool probe = o.flags.contains(u"--probe"_s);
    const bool json = o.flags.contains(u"--json"_s);

    // An empty optional means the connection is ready; a value is the exit status to end with.
    if (const std::optional<int> failed = co_await connectService())
        co_return *failed;

    if (what == u"v2ray") {
        progress(u"Loading the V2Ray list…"_s);
        if (!co_await loadV2ray(*sort, *pages, false))
            co_return serviceFailure(u"The V2Ray list could not be loaded"_s);
        QList<V2rayConfig> items = V2rayController::to()->items();
        if (items.isEmpty()) {
            progress(u"The list is empty."_s);
            co_return nothing;
        }
        QHash<QString, std::optional<int>> live;
        if (probe) {
            QList<Endpoint> endpoints;
            // Configs that a TCP probe cannot test are left out here but still appear in the
            // output.
            for (const Proxy &p : asProxies(items))
                endpoints.append({p.address, p.port});
            // Recorded in the history, and done before the rows are built, because those read
            // their stability from the same quality service.
            live = co_await probeAll(endpoints, true);
            // The list was ordered before the probes ran. The ping order depends on their results,
            // so it is worked out again; the other orders stand.
            if (*sort == ProxySort::ping)
                items = V2rayController::sorted(items, ProxySort::ping);
        }
        Table table({u"NAME"_s, u"PROTOCOL"_s, u"ENDPOINT"_s, u"RATING"_s, u"PING"_s, u"STABILITY"_s});
        for (const V2rayConfig &c : std::as_const(items)) {
            const QString key = ServerQualityService::keyFor(c.parsed.host, c.parsed.port);
            const bool pingable = V2rayListModel::pingable(c);
            // A missing key and an unreachable server both give an empty optional here. The table
            // tells them apart by the probe flag; the JSON has null for both.
            const std::optional<int> latency = live.value(key);
            const std::optional<int> stability =
                pingable ? stabilityPercent(c.parsed.host, c.parsed.port) : std::nullopt;
            if (json) {
                Fields fields{{"id", c.id},
                              {"percent", c.percent},
                              {"createdAt", dateValue(c.createdAt)},
                              {"countryHint", c.countryHint ? QJsonValue(*c.countryHint) : QJsonValue()},
                              {"link", c.link}};
                fields += linkFields(c.link);
                fields += Fields{{"latencyMs", orNull(latency)}, {"stabilityPercent", orNull(stability)}};
                write(stdout, jsonLine(fields));
            } else {
                const std::optional<V2rayCountry> country = c.country();
                QString name = c.parsed.name.isEmpty() ? c.parsed.shortEndpoint() : c.parsed.name;
                // Keeps the column to 32 characters: a name of 33 becomes its first 31 plus the
                // ellipsis.
                if (name.size() > 32)
                    name = name.left(31) + u'…';
                table.add({name, c.parsed.badgeLabel(), c.parsed.shortEndpoint(), u"%1%"_s.arg(c.percent),
                           pingable ? latencyText(latency, probe) : u"UDP"_s, percentText(stability)});
            }
        }
        // JSON rows were written one by one in the loop, whereas the table is gathered first and
        // written here.
        if (!json)
            write(stdout, table.text());
        // If the output could not be written, the command does not report success even though the
        // list was loaded.
        co_return outputWritten() ? ok : nothing;
    }

    // The controller has its own names for the lists: "proxies" is "my" and "community" is "our".
    const QString kind = what == u"proxies" ? u"my"_s : u"our"_s;
    progress(u"Loading the %1 list…"_s.arg(what == u"proxies" ? u"proxy"_s : u"community"_s));
    if (!co_await loadProxies(kind, *sort, *pages))
        co_return serviceFailure(u"The list could not be loaded"_s);
    QList<Proxy> items = ProxyController::to()->listFor(kind);
    if (items.isEmpty()) {
        progress(u"The list is empty."_s);
        co_return nothing;
    }
    QHash<QString, std::optional<int>> live;
    if (probe) {
        QList<Endpoint> endpoints;
        for (const Proxy &p : std::as_const(items))
            endpoints.append({p.address, p.port});
        live = co_await probeAll(endpoints, true);
        if (*sort == ProxySort::ping)
            items = ProxyController::sorted(items, ProxySort::ping);
    }
    Table table({u"HOST"_s, u"PORT"_s, u"RATING"_s, u"ADDED"_s, u"PING"_s, u"STABILITY"_s});
    for (const Proxy &p : std::as_const(items)) {
        const std::optional<int> latency = live.value(ServerQualityService::keyFor(p.address, p.port));
        const std::optional<int> stability = stabilityPercent(p.address, p.port);
        if (json) {
            write(stdout, jsonLine({{"id", p.id},
                                    {"host", p.address},
                                    {"port", p.port},
                                    {"secret", p.secret},
                                    {"percent", p.percent},
                                    {"createdAt", dateValue(p.createdAt)},
                                    {"link", p.tgLink()},
                                    {"latencyMs", orNull(latency)},
                                    {"stabilityPercent", orNull(stability)}}));
        } else {
            // The date is shown in local time here but in UTC in the JSON, so the two can differ
            // by a day around midnight.
            table.add({p.address, p.port, u"%1%"_s.arg(p.percent),
                       p.createdAt ? p.createdAt->toLocalTime().toString(u"yyyy-MM-dd"_s) : u"-"_s,
                       latencyText(latency, probe), percentText(stability)});
        }
    }
    if (!json)
        write(stdout, table.text());
    co_return outputWritten() ? ok : nothing;
}

// --- best ---------------------------------------------------------------------

QCoro::Task<int> best(QStringList args) {
    const Options o = parseOptions(args, {}, {u"--json"_s});
    if (!o.error.isEmpty())
        co_return usageProblem(o.error);
    // "proxy" is the community list; the list names of `list` pick a proxy list explicitly.
    const QString what = o.positional.value(0, u"proxy"_s);
    // "proxy" and "community" lead to the same list; "proxies" is the other one.
    if (o.positional.size() > 1 ||
        (what != u"proxy" && what != u"community" && what != u"proxies" && what != u"v2ray"))
        co_return usageProblem(u"best takes one of proxy, proxies, v2ray."_s);
    const bool json = o.flags.contains(u"--json"_s);

    if (const std::optional<int> failed = co_await connectService())
        co_return *failed;

    // Lives in the coroutine's frame, so it stays valid across the awaits below.
    BestServerRun run;
    // Maps config ids to links, since the ranking works on Proxy values that do not carry the
    // V2Ray link.
    QHash<qint64, QString> v2rayLinks;
    if (what == u"v2ray") {
        progress(u"Loading the V2Ray list…"_s);
        if (!co_await loadV2ray(ProxySort::score, 1, false))
            co_return serviceFailure(u"The V2Ray list could not be loaded"_s);
        for (const V2rayConfig &c : V2rayController::to()->items())
            v2rayLinks.insert(c.id, c.link);
        run.setListSource([] { return asProxies(V2rayController::to()->items()); });
    } else {
        const QString kind = what == u"proxies" ? u"my"_s : u"our"_s;
        progress(what == u"proxies" ? u"Loading your proxy list…"_s : u"Loading the community list…"_s);
        if (!co_await loadProxies(kind, ProxySort::score, 1))
            co_return serviceFailure(u"The list could not be loaded"_s);
        // The kind is captured by copy because the local variable ends with this block, while the
        // source is kept by the run.
        run.setListSource([kind] { return ProxyController::to()->listFor(kind); });
    }
    // For V2Ray the source leaves out configs that a TCP probe cannot test, so the list itself may
    // have entries and still offer nothing here.
    if (run.total() == 0) {
        progress(u"The list has no server to test."_s);
        co_return nothing;
    }
    // With the run as context object, the connection ends together with the run that the lambda
    // refers to.
    QObject::connect(&run, &BestServerRun::stateChanged, &run, [&run] {
        // Leaves out state changes before the first result and after the end, so no "Tested 0 of"
        // line is shown.
        if (run.running() && run.done() > 0)
            progress(u"Tested %1 of %2"_s.arg(run.done()).arg(run.total()));
    });
    co_await run.runTask();
    if (!run.hasBest()) {
        progress(u"No server answered."_s);
        co_return nothing;
    }
    const ScoredServer &chosen = *run.best();
    const QString link = what == u"v2ray" ? v2rayLinks.value(chosen.server.id) : chosen.link();
    // The reason is printed in English whatever language the app uses; the JSON also has the key,
    // for scripts that want to match on it.
    const QString reason = AppTranslations::textIn(u"en"_s, run.reasonKey());
    if (json) {
        write(stdout, jsonLine({{"link", link},
                                {"host", chosen.server.address},
                                {"port", chosen.server.port},
                                {"latencyMs", orNull(chosen.latencyMs)},
                                {"stabilityPercent", chosen.stabilityPercent()},
                                {"score", chosen.score},
                                {"reason", run.reasonKey()},
                                {"reasonText", reason}}));
    } else {
        // The details go to the progress output and just the link to standard output, so the link
        // can be passed straight to another program.
        progress(u"Best: %1:%2, %3, stability %4%. %5"_s
                     .arg(chosen.server.address, chosen.server.port, latencyText(chosen.latencyMs, true))
                     .arg(chosen.stabilityPercent())
                     .arg(reason));
        write(stdout, link.toUtf8() + '\n');
    }
    co_return outputWritten() ? ok : nothing;
}

// --- probe --------------------------------------------------------------------

namespace {

// host and port of a HOST:PORT text ([v6]:PORT too), a tg:// or t.me proxy link, or a
// V2Ray link; none when the text is none of these.
std::optional<Endpoint> endpointOf(const QString &text, bool *udp) {
    *udp = false;
    // The order of the tests matters: links contain colons too, so they have to be recognised
    // before the text is read as HOST:PORT.
    const QUrl url(text);
    if (url.scheme() == u"tg" || ((url.scheme() == u"https" || url.scheme() == u"http") &&
                                  url.host() == u"t.me" && url.path() == u"/proxy")) {
        const QUrlQuery query(url);
        const QString host = query.queryItemValue(u"server"_s, QUrl::FullyDecoded);
        const QString port = query.queryItemValue(u"port"_s, QUrl::FullyDecoded);
        if (host.isEmpty())
            return std::nullopt;
        // A proxy link without a port is taken to mean 443.
        return Endpoint{host, port.isEmpty() ? u"443"_s : port};
    }
    if (V2rayLink::isV2rayLink(text)) {
        const V2rayLink link = V2rayLink::parse(text);
        *udp = link.isUdp();
        if (link.host.isEmpty())
            return std::nullopt;
        return Endpoint{link.host, link.port};
    }
    // The last colon is used because an IPv6 host has colons of its own: "[::1]:443" gives host
    // "::1" and port "443". A position of 0, as in ":443", means there is no host.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    const QString port = text.mid(colon + 1);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(u':'))
        return std::nullopt; // a bare IPv6 address needs brackets
    bool ok = false;
    // The number serves for the range check alone; the port is returned as the text it came in.
    const int number = port.toInt(&ok);
    // The host can still be empty at this point, when the brackets had nothing between them, as in
    // "[]:80".
    if (host.isEmpty() || !ok || number < 1 || number > 65535)
        return std::nullopt;
    return Endpoint{host, port};
}

} // namespace

QCoro::Task<int> probe(QStringList args) {
    const Options o = parseOptions(args, {}, {u"--record"_s, u"--json"_s});
    if (!o.error.isEmpty() || o.positional.isEmpty())
        co_return usageProblem(o.error.isEmpty() ? u"probe takes at least one HOST:PORT or link."_s
                                                 : o.error);
    const bool json = o.flags.contains(u"--json"_s);
    QList<Endpoint> endpoints;
    QList<bool> udp;
    // Each target is parsed before the first probe starts, so one malformed target ends the
    // command without partial results. The endpoints and udp lists stay in step with the
    // positional arguments, and the output loop relies on that shared index.
    for (const QString &target : o.positional) {
        bool isUdp = false;
        const std::optional<Endpoint> e = endpointOf(target, &isUdp);
        if (!e) {
            progress(u"Not HOST:PORT nor a proxy or V2Ray link: "_s + target);
            co_return usage;
        }
        endpoints.append(*e);
        udp.append(isUdp);
    }
    // UDP targets are left out of the probing but keep their row in the output.
    QList<Endpoint> probed;
    for (int i = 0; i < endpoints.size(); ++i) {
        if (!udp.at(i))
            probed.append(endpoints.at(i));
    }
    // Unlike list, this command adds to the history just when --record is given.
    const QHash<QString, std::optional<int>> live =
        co_await probeAll(probed, o.flags.contains(u"--record"_s));

    bool anyReachable = false;
    Table table({u"TARGET"_s, u"ENDPOINT"_s, u"PING"_s});
    for (int i = 0; i < endpoints.size(); ++i) {
        const Endpoint &e = endpoints.at(i);
        const std::optional<int> latency = live.value(ServerQualityService::keyFor(e.host, e.port));
        // One answering target is enough for a successful exit status.
        anyReachable = anyReachable || latency.has_value();
        if (json) {
            write(stdout, jsonLine({{"target", o.positional.at(i)},
                                    {"host", e.host},
                                    {"port", e.port},
                                    {"isUdp", udp.at(i)},
                                    {"latencyMs", orNull(latency)}}));
        } else {
            QString target = o.positional.at(i);
            if (target.size() > 40)
                target = target.left(39) + u'…';
            table.add({target, ServerQualityService::keyFor(e.host, e.port),
                       udp.at(i) ? u"UDP, not probed"_s : latencyText(latency, true)});
        }
    }
    if (!json)
        write(stdout, table.text());
    // Failed output takes precedence over the probe results when choosing the status.
    if (!outputWritten())
        co_return nothing;
    co_return anyReachable ? ok : nothing;
}

// --- subscription -------------------------------------------------------------

namespace {

// The V2Ray links ranked by this run's probes and the history, best first: only those
// that answered now, at most `top`.
QCoro::Task<std::optional<QStringList>> rankedLinks(int top, int pages, bool force) {
    progress(u"Loading the V2Ray list…"_s);
    // An empty optional means the list could not be loaded; an empty list means it was loaded but
    // no candidate answered. Callers report the two differently.
    if (!co_await loadV2ray(ProxySort::score, pages, force))
        co_return std::nullopt;
    const QList<V2rayConfig> configs = V2rayController::to()->items();
    const QList<Proxy> candidates = asProxies(configs);
    QList<Endpoint> endpoints;
    for (const Proxy &p : candidates)
        endpoints.append({p.address, p.port});
    // Recorded before ranking, so the history that rank draws on includes this run.
    const QHash<QString, std::optional<int>> live = co_await probeAll(endpoints, true);
    QHash<qint64, QString> links;
    for (const V2rayConfig &c : configs)
        links.insert(c.id, c.link);
    QStringList out;
    for (const ScoredServer &s : ServerQualityService::instance()->rank(candidates, live)) {
        if (out.size() >= top)
            break;
        // Tests whether there is a latency, not its size, so a server that answered in 0 ms still
        // counts. Those without an answer are skipped and do not use up one of the `top` places.
        if (live.value(ServerQualityService::keyFor(s.server.address, s.server.port)))
            out << links.value(s.server.id);
    }
    co_return out;
}

// One link per line, with the whole text then encoded as Base64; no links give an empty body.
QByteArray subscriptionBody(const QStringList &links) {
    return links.join(u'\n').toUtf8().toBase64();
}

// Answers every GET with the current subscription body. One ranking runs at a time; its
// result is kept for a minute, and requests that arrive meanwhile wait for it.
class SubscriptionServer : public QObject {
public:
    // A connection goes from accept to readRequest, which answers from the kept result or puts the
    // socket on the waiting list until refresh is done. What is known about a request is held in
    // dynamic properties on its socket: the bytes so far, whether it was dealt with, and whether
    // it was a HEAD.
    SubscriptionServer(int top, int pages) : m_top(top), m_pages(pages) {
        connect(&m_server, &QTcpServer::newConnection, this, &SubscriptionServer::accept);
    }
    bool listen(const QHostAddress &address, quint16 port) { return m_server.listen(address, port); }
    // The port actually bound, which matters for port 0, where the system picks a free one.
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

private:
    static constexpr qsizetype maxHeader = 16 * 1024;
    // Requests held while a ranking runs; more are turned away rather than queued.
    static constexpr qsizetype maxWaiting = 64;

    void accept() {
        // Takes whatever connections are pending, not just one per signal.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // The socket deletes itself once closed, which also clears its guarded pointer in the
            // waiting list. The 30 seconds below count from acceptance and are not extended by
            // activity, so they also limit how long a request can wait for a ranking.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // A client that never finishes its request does not hold the socket for ever.
            QTimer::singleShot(30s, socket, [socket] { socket->abort(); });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    }

    void readRequest(QTcpSocket *socket) {
        // Data that arrives after the header was handled is ignored, so a socket is neither queued
        // twice nor answered twice.
        if (socket->property("answered").toBool())
            return;
        // A header may arrive in several pieces, so the earlier bytes are kept on the socket and
        // joined with the new ones.
        QByteArray buffer = socket->property("request").toByteArray() + socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer.size() > maxHeader)
                respond(socket, "431 Request Header Fields Too Large", "request too large\n", false);
            else
                socket->setProperty("request", buffer);
            return;
        }
        socket->setProperty("answered", true);
        // The path is not looked at, so any address on this server gives the same body.
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QByteArray method = requestLine.value(0);
        if (method != "GET" && method != "HEAD") {
            respond(socket, "405 Method Not Allowed", "only GET\n", false);
            return;
        }
        // Kept on the socket because the answer may come much later, once the ranking is done.
        socket->setProperty("head", method == "HEAD");
        // The time is invalid before the first ranking and after a failed one, and both lead to a
        // new ranking. A result 59 seconds old is still served; at 60 it is renewed.
        if (m_at.isValid() && m_at.secsTo(QDateTime::currentDateTimeUtc()) < 60) {
            answer(socket);
            return;
        }
        if (m_waiting.size() >= maxWaiting) {
            respond(socket, "503 Service Unavailable", "busy\n", false);
            return;
        }
        // Queued before refresh is called, because refresh answers whoever is on the list when it
        // ends. If a ranking is already running, the request simply joins it.
        m_waiting.append(socket);
        if (!m_running)
            refresh();
    }

    QCoro::Task<> refresh() {
        // Nobody awaits this task, and the server may be deleted during the ranking, so no member
        // may be touched after the await until this pointer has been checked.
        QPointer<SubscriptionServer> self(this);
        // Set before the first suspension, so a request that arrives during the ranking cannot
        // start a second one.
        m_running = true;
        const std::optional<QStringList> links = co_await rankedLinks(m_top, m_pages, true);
        if (!self)
            co_return;
        m_running = false;
        if (links) {
            m_body = subscriptionBody(*links);
            // An empty result is kept for the minute as well, so repeated requests do not set off
            // new probes at once.
            m_empty = links->isEmpty();
            m_at = QDateTime::currentDateTimeUtc();
            m_failed = false;
            progress(u"Ranked %1 reachable configs."_s.arg(links->size()));
        } else {
            m_failed = true;
            // Failures are not kept: the next request finds no valid time and tries again.
            m_at = QDateTime();
        }
        // The list is emptied before anyone is answered, so later requests go into a fresh one.
        const QList<QPointer<QTcpSocket>> waiting = std::exchange(m_waiting, {});
        for (const QPointer<QTcpSocket> &socket : waiting) {
            // Null when the client went away while waiting.
            if (socket)
                answer(socket);
        }
    }

    void answer(QTcpSocket *socket) {
        const bool head = socket->property("head").toBool();
        // Failure is tested first because m_empty and m_body may still hold the values of an
        // earlier ranking.
        if (m_failed)
            respond(socket, "502 Bad Gateway", "the catalogue service could not be reached\n", head);
        else if (m_empty)
            respond(socket, "503 Service Unavailable", "no config answered from this device\n", head);
        else
            respond(socket, "200 OK", m_body, head);
    }

    // A HEAD reply states the length of the full body but leaves the body out, as HTTP expects.
    static void respond(QTcpSocket *socket, const QByteArray &status, const QByteArray &body, bool head) {
        socket->write(
            "HTTP/1.1 " + status + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
            QByteArray::number(body.size()) +
            "\r\nCache-Control: no-store\r\nProfile-Update-Interval: 1\r\nConnection: close\r\n\r\n" +
            (head ? QByteArray() : body));
        // Closes after the pending bytes have been written, so the reply is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    int m_top;
    int m_pages;
    bool m_running = false;
    bool m_failed = false;
    bool m_empty = false;
    QByteArray m_body;
    // Time of the last successful ranking, in UTC; invalid when there is no result to reuse.
    QDateTime m_at;
    // Guarded pointers, since a waiting client may disconnect and its socket be deleted.
    QList<QPointer<QTcpSocket>> m_waiting;
};

} // namespace

QCoro::Task<int> subscription(QStringList args) {
    const Options o = parseOptions(args, {u"--top"_s, u"--pages"_s}, {}, {u"--serve"_s});
    if (!o.error.isEmpty() || !o.positional.isEmpty())
        co_return usageProblem(o.error.isEmpty() ? u"Unexpected argument: "_s + o.positional.first()
                                                 : o.error);
    const std::optional<int> top = positiveNumber(o.values.value(u"--top"_s, u"10"_s));
    const std::optional<int> pages = positiveNumber(o.values.value(u"--pages"_s, u"1"_s));
    if (!top || !pages)
        co_return usageProblem(u"--top and --pages take a number from 1."_s);

    // Tests for presence and not for a value, because a bare --serve is stored with an empty
    // string.
    if (!o.values.contains(u"--serve"_s)) {
        if (const std::optional<int> failed = co_await connectService())
            co_return *failed;
        // A single run can use a list that is already loaded, whereas the server below reloads it
        // for each ranking.
        const std::optional<QStringList> links = co_await rankedLinks(*top, *pages, false);
        if (!links)
            co_return serviceFailure(u"The V2Ray list could not be loaded"_s);
        if (links->isEmpty()) {
            progress(u"No V2Ray config answered from this device."_s);
            co_return nothing;
        }
        write(stdout, subscriptionBody(*links) + '\n');
        co_return outputWritten() ? ok : nothing;
    }

    // [ADDR:]PORT; loopback unless an address is given.
    const QString serve = o.values.value(u"--serve"_s);
    QString addressText = u"127.0.0.1"_s;
    QString portText = serve.isEmpty() ? u"8787"_s : serve;
    // Splitting at the last colon lets "[::1]:9000" give "::1" and "9000" once the brackets are
    // removed, while a plain "9000" keeps the default address.
    const qsizetype colon = serve.lastIndexOf(u':');
    if (colon >= 0) {
        addressText = serve.left(colon);
        portText = serve.mid(colon + 1);
        if (addressText.startsWith(u'[') && addressText.endsWith(u']'))
            addressText = addressText.mid(1, addressText.size() - 2);
    }
    bool portOk = false;
    const uint port = portText.toUInt(&portOk);
    const QHostAddress address(addressText);
    // Host names are not looked up, so "localhost:8787" is refused, and so is ":8787" with its
    // empty address.
    if (!portOk || port > 65535 || address.isNull()) {
        progress(u"--serve takes [ADDRESS:]PORT with a numeric address, e.g. 8787 or 127.0.0.1:8787."_s);
        co_return usage;
    }

    if (const std::optional<int> failed = co_await connectService())
        co_return *failed;
    // Created on the heap because this coroutine returns while the server goes on working.
    auto *server = new SubscriptionServer(*top, *pages);
    server->setParent(QCoreApplication::instance()); // deleted with the application at exit
    if (!server->listen(address, quint16(port))) {
        progress(u"Cannot listen on %1:%2: %3"_s.arg(addressText, portText, server->errorString()));
        delete server;
        co_return serviceError;
    }
    if (!address.isLoopback()) {
        progress(u"Warning: serving on %1, which is not a loopback address: anyone who can reach this "
                 u"machine on port %2 can fetch the list."_s.arg(addressText)
                     .arg(server->port()));
    }
    // An IPv6 address needs brackets in a URL, or its colons would run into the port.
    const QString host =
        address.protocol() == QAbstractSocket::IPv6Protocol ? u"["_s + addressText + u"]"_s : addressText;
    write(stdout, u"Serving the subscription at http://%1:%2/\n"_s.arg(host).arg(server->port()).toUtf8());
    // The process keeps running, so without a flush a script reading through a pipe might not see
    // the address until the end.
    std::fflush(stdout);
    // Runs until the process is asked to stop; the server lives as long as the event loop.
    co_return keepRunning;
}

} // namespace cli

// Cost of reading V2Ray profiles: V2rayLink::parse per link (goal: under 5 µs) and
// V2rayCountry::detect per display name (goal: under 20 µs), over a few thousand generated,
// catalogue-like inputs.

#include "catalogue/v2ray_country.h"
#include "catalogue/v2ray_link.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QUrl>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Generates 4,000 random profile links in a mix of formats and times how fast they are parsed and
// how fast a country is found in their names. main splits the links into share links and JSON
// configurations, takes the names from the parser's own results, and passes each list to
// nsPerCall, whose average report compares with a goal. All generators draw from this one
// fixed-seed source, so adding or moving a draw changes the inputs that follow. The first detect
// call is timed apart, before the averaged detect runs.
QRandomGenerator rng(7);

// Returns a reference into the list, which must not be empty and must outlive the use of the
// result.
template <class T> const T &pick(const QList<T> &list) {
    return list.at(rng.bounded(int(list.size())));
}

QString hex(int n) {
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u"0123456789abcdef"[rng.bounded(16)]);
    return s;
}

QString uuid() {
    // Random digits in the 8-4-4-4-12 layout; no version or variant bits are set.
    return hex(8) + u'-' + hex(4) + u'-' + hex(4) + u'-' + hex(4) + u'-' + hex(12);
}

QString ip() {
    // The upper bound is exclusive: the first part is 1 to 223, the last 1 to 254.
    return u"%1.%2.%3.%4"_s.arg(rng.bounded(1, 224))
        .arg(rng.bounded(256))
        .arg(rng.bounded(256))
        .arg(rng.bounded(1, 255));
}

QString port() {
    // The list is a temporary that lives until the end of this statement, long enough for the
    // reference from pick. One draw in six takes the random port.
    return QString::number(pick(QList<int>{443, 8443, 2053, 80, 8080, rng.bounded(1024, 65535)}));
}

// Makes names in four equally likely shapes, so about a quarter of them carry no country.
QString displayName() {
    static const QStringList flags = {u"🇩🇪"_s, u"🇳🇱"_s, u"🇺🇸"_s, u"🇫🇮"_s, u"🇹🇷"_s, u"🇬🇧"_s, u"🇫🇷"_s, u"🇨🇦"_s};
    static const QStringList codes = {u"DE"_s, u"NL"_s, u"US"_s, u"FI"_s, u"TR"_s, u"FR"_s, u"SG"_s, u"JP"_s};
    static const QStringList places = {u"Germany Frankfurt"_s,
                                       u"Netherlands-Amsterdam"_s,
                                       u"United States"_s,
                                       u"Helsinki"_s,
                                       u"Turkey Istanbul"_s,
                                       u"United Arab Emirates"_s,
                                       u"سرور آلمان"_s,
                                       u"هلند پرسرعت"_s,
                                       u"ترکیه"_s,
                                       u"هنگ\u200cکنگ"_s,
                                       u"Node"_s,
                                       u"Server"_s};
    static const QStringList tails = {u" | @channel"_s, u" VIP"_s, u" MCI"_s,
                                      u" همراه اول"_s,  u""_s,     u" 🚀"_s};
    switch (rng.bounded(4)) {
    case 0:
        // Flag and code are drawn separately and may disagree, as in a German flag followed by
        // "JP-03".
        return pick(flags) + u' ' + pick(codes) + u"-0"_s + QString::number(rng.bounded(1, 9)) + pick(tails);
    case 1:
        return pick(codes) + u'-' + QString::number(rng.bounded(1, 99)) + pick(tails);
    case 2:
        return pick(places) + u' ' + QString::number(rng.bounded(1, 20)) + pick(tails);
    default: // nothing to find: the whole name index is walked
        return u"Free server "_s + QString::number(rng.bounded(1000)) + u" fast"_s + pick(tails);
    }
}

QString fragment(const QString &name) {
    // A raw space or # would break the link; "Node 3" becomes "Node%203", and other scripts are
    // encoded as UTF-8 bytes.
    return QString::fromUtf8(QUrl::toPercentEncoding(name));
}

QString link() {
    const QString name = displayName();
    // Two of the eight values give the first form, so it makes up about a quarter of the links and
    // each other case about an eighth.
    switch (rng.bounded(8)) {
    case 0:
    case 1:
        // One arg call with all values fills the markers in a single pass. In a chain of calls,
        // the percent signs of the encoded name, such as %20, could be taken for markers.
        return u"vless://"
               u"%1@%2:%3?encryption=none&security=reality&sni=www.example.com&fp=chrome&pbk=%4&sid=%5"
               "&type=grpc&serviceName=grpc-%6#%7"_s.arg(uuid(), ip(), port(), hex(43), hex(8), hex(4),
                                                         fragment(name));
    case 2:
        return u"vless://%1@cdn%2.example.net:443?path=%2Fws%3Fed%3D2048&security=tls&encryption=none"
               "&host=h.example.net&type=ws&sni=h.example.net#%3"_s.arg(uuid(), hex(3), fragment(name));
    case 3: {
        // The name goes in as it is, since Base64 covers the whole document. That keeps the JSON
        // valid only while display names hold no quotes or backslashes.
        const QString json =
            uR"({"v":"2","ps":"%1","add":"%2","port":"%3","id":"%4","aid":"0","scy":"auto",)"
            uR"("net":"ws","type":"none","host":"h.example.com","path":"/vm","tls":"tls","sni":""})"_s.arg(
                name, ip(), port(), uuid());
        return u"vmess://"_s + QString::fromLatin1(json.toUtf8().toBase64());
    }
    case 4:
        return u"trojan://%1@%2:%3?security=tls&sni=t.example.org&type=tcp&headerType=none#%4"_s.arg(
            hex(16), ip(), port(), fragment(name));
    case 5:
        // Two layouts of the same scheme: here only method and password are encoded and the
        // address stays readable; below, all of it up to the # is encoded.
        if (rng.bounded(2))
            return u"ss://%1@%2:%3#%4"_s.arg(
                QString::fromLatin1(("chacha20-ietf-poly1305:" + hex(22).toLatin1()).toBase64()), ip(),
                port(), fragment(name));
        return u"ss://"_s +
               QString::fromLatin1(
                   ("aes-256-gcm:" + hex(16) + u'@' + ip() + u':' + port()).toLatin1().toBase64()) +
               u'#' + fragment(name);
    case 6:
        return u"hy2://%1@%2:%3?insecure=1&sni=hy.example.com&obfs=salamander&obfs-password=%4#%5"_s.arg(
            hex(12), ip(), port(), hex(10), fragment(name));
    default:
        // A whole client configuration instead of a link. The port is a bare number here, and the
        // name again must not need JSON escaping.
        return uR"({"remarks":"%1","log":{"loglevel":"warning"},"inbounds":[{"port":10808,"protocol":"socks"}],)"
               uR"("outbounds":[{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"%2","port":%3,)"
               uR"("users":[{"id":"%4","encryption":"none","flow":"xtls-rprx-vision"}]}]},"streamSettings":)"
               uR"({"network":"tcp","security":"reality","realitySettings":{"serverName":"www.example.com",)"
               uR"("fingerprint":"chrome","publicKey":"%5","shortId":"%6"}}},{"protocol":"freedom","tag":"direct"},)"
               uR"({"protocol":"blackhole","tag":"block"}]})"_s.arg(name, ip(), port(), uuid(), hex(43),
                                                                    hex(8));
    }
}

// Takes in a value from every timed call. Being volatile, it has to be written, so the optimiser
// cannot drop the work as unused.
volatile qsizetype sink = 0;

// Averages over all calls, the small cost of the loop and of `f` included. `inputs` and `rounds`
// must not be empty or zero. Five rounds over 4,000 links are 20,000 calls, so 60 ms in total
// gives 3,000 ns per call.
template <class F> double nsPerCall(const QStringList &inputs, int rounds, F &&f) {
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r)
        for (const QString &s : inputs)
            f(s);
    return double(timer.nsecsElapsed()) / (double(rounds) * double(inputs.size()));
}

// The verdict is only printed; a SLOW line does not change the exit code.
void report(const char *what, double ns, double goalNs) {
    std::printf("%-40s %9.0f ns/call  (goal < %.0f ns) %s\n", what, ns, goalNs, ns < goalNs ? "ok" : "SLOW");
}

} // namespace

int main() {
    constexpr int count = 4000;
    QStringList links, shareLinks, jsonConfigs, names;
    for (int i = 0; i < count; ++i) {
        const QString l = link();
        links << l;
        (V2rayLink::looksLikeJson(l) ? jsonConfigs : shareLinks) << l;
        // Names come from the parsed links, so detect gets what the parser delivers and not the
        // percent-encoded text.
        names << V2rayLink::parse(l).name;
    }

    // First use builds the name index; measured on its own.
    QElapsedTimer first;
    first.start();
    sink = sink + (V2rayCountry::detect({}, u"nothing"_s) ? 1 : 0);
    std::printf("%-40s %9.0f ns (once)\n", "V2rayCountry first detect (index build)",
                double(first.nsecsElapsed()));

    auto parse = [](const QString &s) { sink = sink + V2rayLink::parse(s).host.size(); };
    auto detect = [](const QString &s) { sink = sink + (V2rayCountry::detect({}, s) ? 1 : 0); };
    // The result is dropped; this round only brings caches and lazily built data into their steady
    // state.
    nsPerCall(links, 1, parse); // warm-up
    report("V2rayLink::parse, mixed", nsPerCall(links, 5, parse), 5000);
    report("V2rayLink::parse, share links", nsPerCall(shareLinks, 5, parse), 5000);
    report("V2rayLink::parse, JSON configurations", nsPerCall(jsonConfigs, 5, parse), 5000);
    // Reference: most of a configuration's cost is reading the JSON document itself.
    std::printf("%-40s %9.0f ns/call\n", "  (QJsonDocument::fromJson alone)",
                nsPerCall(jsonConfigs, 5, [](const QString &s) {
                    sink = sink + QJsonDocument::fromJson(s.toUtf8()).object().size();
                }));
    report("V2rayLink::tryParse + historyLabel",
           nsPerCall(links, 5,
                     [](const QString &s) { sink = sink + V2rayLink::tryParse(s)->historyLabel().size(); }),
           5000);
    nsPerCall(names, 1, detect);
    // More rounds than for parsing: 20 over 4,000 names make 80,000 calls.
    report("V2rayCountry::detect(none, name)", nsPerCall(names, 20, detect), 20000);
    std::printf("(%lld share links, %lld JSON configurations, %lld names)\n", qlonglong(shareLinks.size()),
                qlonglong(jsonConfigs.size()), qlonglong(names.size()));
    return 0;
}

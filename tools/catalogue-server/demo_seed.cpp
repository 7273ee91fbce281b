/*
 * Builds a complete made-up catalogue in memory: proxies, V2Ray profiles in many link and JSON
 * formats, news, promotions and update texts. demoCatalogue is the entry point; it creates one
 * seeded Source and hands it first to demoProxies and then to demoV2ray. Names, ids, ports and
 * dates follow from the loop index through remainders, while secrets, credentials and most
 * percentages are drawn from the Source. Those draws form one shared sequence, so adding, dropping
 * or moving a draw changes the random values after it. The host, the ports and the base address of
 * pages and images come from the DemoEndpoints argument.
 */
#include "catalogue_data.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <functional>

namespace catalogue_service {

namespace {

// Length of the standard proxy list and also the index from which no proxy is "my" any more. Keep
// it a multiple of five: demoCatalogue counts the own proxies as 60 / 5 = 12, which matches the i
// % 5 == 0 test in demoProxies only when the division is exact.
constexpr int kStandardProxies = 60;

// Points at string literals, so nothing is owned. The code must be two capital ASCII letters
// because flagOf does arithmetic on them; the name, city and Persian name are UTF-8 and have to be
// read with fromUtf8.
struct Country {
    const char *code;
    const char *name;
    const char *city;
    const char *persianName;
};

// The order decides which country a profile gets, as demoV2ray indexes with (i * 5) % 12. Five and
// twelve share no factor, so twelve profiles in a row visit all twelve countries; a table whose
// length is a multiple of five would leave some out.
const Country kCountries[] = {
    {"DE", "Germany", "Frankfurt", "آلمان"},
    {"NL", "Netherlands", "Amsterdam", "هلند"},
    {"US", "United States", "New York", "آمریکا"},
    {"GB", "United Kingdom", "London", "انگلیس"},
    {"FR", "France", "Paris", "فرانسه"},
    {"TR", "Turkey", "Istanbul", "ترکیه"},
    {"AE", "United Arab Emirates", "Dubai", "امارات"},
    {"FI", "Finland", "Helsinki", "فنلاند"},
    {"SE", "Sweden", "Stockholm", "سوئد"},
    {"CA", "Canada", "Toronto", "کانادا"},
    {"JP", "Japan", "Tokyo", "ژاپن"},
    {"SG", "Singapore", "Singapore", "سنگاپور"},
};
constexpr int kCountryCount = int(std::size(kCountries));

// Maps each letter to its regional indicator symbol, and a pair of those displays as a flag. 'D'
// is 3 past 'A' and 'E' is 4, so "DE" becomes U+1F1E9 U+1F1EA. A lower-case letter would fall
// outside the 26 indicators.
QString flagOf(const char *code) {
    QString flag;
    for (int i = 0; i < 2; ++i) {
        const char32_t indicator = char32_t(0x1F1E6 + (code[i] - 'A'));
        // The indicators lie above U+FFFF and take two UTF-16 units each, so a single QChar cannot
        // hold one; fromUcs4 makes the surrogate pair.
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

// Deterministic content: the same seed gives the same catalogue on every start.
class Source {
public:
    explicit Source(quint32 seed) : m_rng(seed) {}
    // The upper bound is exclusive, so a percentage that may reach 100 needs below(101). The
    // argument must be positive.
    int below(int n) { return int(m_rng.bounded(n)); }
    QString hex(int digits) {
        static const char alphabet[] = "0123456789abcdef";
        QString out;
        for (int i = 0; i < digits; ++i)
            out += QLatin1Char(alphabet[m_rng.bounded(16)]);
        return out;
    }
    // Random UUID in the 8-4-4-4-12 layout. The literal 4 is the version digit, and the fourth
    // group starts with 8, 9, a or b, which marks the standard variant.
    QString uuid() {
        return QStringLiteral("%1-%2-4%3-%4%5-%6")
            .arg(hex(8), hex(4), hex(3), QString(QLatin1Char("89ab"[m_rng.bounded(4)])), hex(3), hex(12));
    }
    QString password(int length) {
        // Leaves out I, O, l, 0 and 1, which are easily confused. What remains is plain letters
        // and digits, so the link makers can put a password into a URL without percent-encoding
        // it.
        static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
        QString out;
        // The sizeof includes the terminating NUL, hence the minus one: indexes run from 0 to 56
        // over 57 characters.
        for (int i = 0; i < length; ++i)
            out += QLatin1Char(alphabet[m_rng.bounded(int(sizeof(alphabet) - 1))]);
        return out;
    }

private:
    // Each draw advances this state, so a Source is passed on by reference; a copy would hand out
    // the same values again.
    QRandomGenerator m_rng;
};

// Standard alphabet with padding, so the result can contain +, / and =. It serves for whole link
// bodies and for JSON values; b64Url is the one for a piece that sits among other URL parts.
QString b64(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64());
}
// Writes - and _ in place of + and / and drops the trailing =, so the result fits before an @ or
// into a query without further escaping.
QString b64Url(const QByteArray &bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
// Escapes the UTF-8 bytes of everything but letters, digits and - . _ ~, which covers the spaces,
// # signs, flags and Persian text in profile names. The link makers use it for paths as well:
// "/vless" becomes "%2Fvless".
QString fragment(const QString &name) {
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}
QString compactJson(const QJsonObject &o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Writes one moment in three notations, so that readers meet UTC with a Z, a time without a zone,
// and an offset with milliseconds. The Z is a literal letter in the pattern, so the time passed in
// must already be UTC. For proxy 2, 74 hours after the epoch, variant 2 gives
// 2024-03-04T13:30:00.000+03:30, which is 10:00 UTC.
QString isoVariant(const QDateTime &when, int variant) {
    switch (variant % 3) {
    case 0:
        return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    case 1:
        return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return when.toOffsetFromUtc(3 * 3600 + 1800)
            .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz+03:30"));
    }
}

// Input for one link maker call. The two references must outlive it, and drawing from src moves
// the shared sequence on. The name is raw text: a maker has to escape or encode it to suit its own
// format.
struct LinkContext {
    Source &src;
    QString host;
    quint16 port;
    QString name;
    const Country &country;
};

QJsonObject freedomOutbound() {
    return {{QStringLiteral("protocol"), QStringLiteral("freedom")},
            {QStringLiteral("tag"), QStringLiteral("direct")}};
}
QJsonObject blackholeOutbound() {
    return {{QStringLiteral("protocol"), QStringLiteral("blackhole")},
            {QStringLiteral("tag"), QStringLiteral("block")}};
}
// Wraps outbounds in a configuration with a log level and a local SOCKS inbound. An empty remarks
// argument leaves the key out altogether, which the WireGuard and "ps" variants use because they
// put their label elsewhere.
QJsonObject jsonConfig(const QString &remarks, const QJsonArray &outbounds) {
    QJsonObject root{
        {QStringLiteral("log"), QJsonObject{{QStringLiteral("loglevel"), QStringLiteral("warning")}}},
        {QStringLiteral("inbounds"),
         QJsonArray{QJsonObject{{QStringLiteral("port"), 10808},
                                {QStringLiteral("listen"), QStringLiteral("127.0.0.1")},
                                {QStringLiteral("protocol"), QStringLiteral("socks")}}}},
        {QStringLiteral("outbounds"), outbounds},
    };
    if (!remarks.isEmpty())
        root.insert(QStringLiteral("remarks"), remarks);
    return root;
}

// Templates hold no "%" of their own: QString::arg reads "%2F" as the marker %2, so every
// percent-encoded piece goes in as an argument.
using LinkMaker = std::function<QString(LinkContext &)>;

// One maker for each link or configuration format, 22 in all. demoV2ray picks by i % 22, so the
// position in this list fixes which profiles use a format: 80 profiles give the first 14 makers
// four turns and the other eight three. Inserting a maker in the middle moves the later formats to
// other profiles; a new one at the end still changes the picks from index 22 on.
QList<LinkMaker> linkMakers() {
    return {
        // vmess: Base64 JSON, websocket over TLS
        [](LinkContext &c) {
            const QJsonObject o{{"v", "2"},
                                {"ps", c.name},
                                {"add", c.host},
                                {"port", QString::number(c.port)},
                                {"id", c.src.uuid()},
                                {"aid", "0"},
                                {"scy", "auto"},
                                {"net", "ws"},
                                {"type", "none"},
                                {"host", "cdn.example.com"},
                                {"path", "/ws"},
                                {"tls", "tls"},
                                {"sni", "cdn.example.com"}};
            return QStringLiteral("vmess://") + b64(compactJson(o).toUtf8());
        },
        // vless over TLS and websocket
        [](LinkContext &c) {
            return QStringLiteral("vless://%1@%2:%3?encryption=none&security=tls&sni=edge.example.com&type=ws"
                                  "&host=edge.example.com&path=%4#%5")
                .arg(c.src.uuid(), c.host, QString::number(c.port), fragment(QStringLiteral("/vless")),
                     fragment(c.name));
        },
        // trojan, plain TCP (TLS implied)
        [](LinkContext &c) {
            return QStringLiteral("trojan://%1@%2:%3?sni=mail.example.org#%4")
                .arg(c.src.password(16), c.host, QString::number(c.port), fragment(c.name));
        },
        // shadowsocks SIP002
        [](LinkContext &c) {
            // The part before the @ is "method:password" in Base64. The URL-safe form is needed
            // because a / or + from the standard alphabet could break the link apart.
            const QByteArray user = "chacha20-ietf-poly1305:" + c.src.password(20).toLatin1();
            return QStringLiteral("ss://%1@%2:%3#%4")
                .arg(b64Url(user), c.host, QString::number(c.port), fragment(c.name));
        },
        // hysteria2
        [](LinkContext &c) {
            return QStringLiteral(
                       "hysteria2://%1@%2:%3?sni=h2.example.net&obfs=salamander&obfs-password=%4#%5")
                .arg(c.src.password(18), c.host, QString::number(c.port), c.src.password(10),
                     fragment(c.name));
        },
        // vless with REALITY
        [](LinkContext &c) {
            return QStringLiteral("vless://%1@%2:%3?encryption=none&flow=xtls-rprx-vision&security=reality"
                                  "&sni=www.example.com&fp=chrome&pbk=%4&sid=%5&type=tcp#%6")
                .arg(c.src.uuid(), c.host, QString::number(c.port), c.src.password(43), c.src.hex(8),
                     fragment(c.name));
        },
        // vmess: URL-safe Base64 without padding, name only in the fragment
        [](LinkContext &c) {
            // Port and aid are JSON numbers here, while the first vmess maker writes both as
            // strings, so a reader has to accept either type.
            const QJsonObject o{{"v", "2"},           {"ps", ""}, {"add", c.host}, {"port", int(c.port)},
                                {"id", c.src.uuid()}, {"aid", 0}, {"net", "tcp"},  {"type", "none"},
                                {"tls", ""}};
            return QStringLiteral("vmess://") + b64Url(compactJson(o).toUtf8()) + QLatin1Char('#') +
                   fragment(c.name);
        },
        // tuic
        [](LinkContext &c) {
            return QStringLiteral("tuic://%1:%2@%3:%4?congestion_control=bbr&alpn=h3&sni=t.example.net#%5")
                .arg(c.src.uuid(), c.src.password(12), c.host, QString::number(c.port), fragment(c.name));
        },
        // JSON configuration: vless outbound tagged proxy beside freedom
        [](LinkContext &c) {
            const QJsonObject vless{
                {"protocol", "vless"},
                {"tag", "proxy"},
                {"settings",
                 QJsonObject{{"vnext", QJsonArray{QJsonObject{
                                           {"address", c.host},
                                           {"port", int(c.port)},
                                           {"users", QJsonArray{QJsonObject{{"id", c.src.uuid()},
                                                                            {"encryption", "none"}}}}}}}}},
                {"streamSettings", QJsonObject{{"network", "grpc"}, {"security", "tls"}}},
            };
            return compactJson(jsonConfig(c.name, {vless, freedomOutbound()}));
        },
        // hy2
        [](LinkContext &c) {
            return QStringLiteral("hy2://%1@%2:%3?insecure=1#%4")
                .arg(c.src.password(16), c.host, QString::number(c.port), fragment(c.name));
        },
        // shadowsocks with a plugin
        [](LinkContext &c) {
            const QByteArray user = "aes-256-gcm:" + c.src.password(16).toLatin1();
            // The plugin value holds ; and = of its own. Both are escaped, so the options stay one
            // query value and do not read as separate parameters.
            return QStringLiteral("ss://%1@%2:%3/?plugin=%4#%5")
                .arg(b64Url(user), c.host, QString::number(c.port),
                     QString::fromLatin1(QUrl::toPercentEncoding(
                         QStringLiteral("obfs-local;obfs=http;obfs-host=www.example.com"))),
                     fragment(c.name));
        },
        // trojan over gRPC
        [](LinkContext &c) {
            return QStringLiteral(
                       "trojan://%1@%2:%3?security=tls&type=grpc&serviceName=tr&sni=grpc.example.com#%4")
                .arg(c.src.password(16), c.host, QString::number(c.port), fragment(c.name));
        },
        // ShadowsocksR
        [](LinkContext &c) {
            // Encodes twice: the password and the remark are Base64 inside the text, then the
            // whole text is Base64 again. A reader has to undo the outer layer before it can split
            // at the colons, and the name needs no percent-encoding.
            const QString params =
                QStringLiteral("%1:%2:auth_aes128_md5:aes-256-cfb:tls1.2_ticket_auth:%3/?remarks=%4")
                    .arg(c.host, QString::number(c.port), b64Url(c.src.password(12).toLatin1()),
                         b64Url(c.name.toUtf8()));
            return QStringLiteral("ssr://") + b64Url(params.toUtf8());
        },
        // WireGuard share link
        [](LinkContext &c) {
            return QStringLiteral("wireguard://%1@%2:%3?publickey=%4&address=%5&mtu=1420#%6")
                .arg(b64Url(c.src.password(32).toLatin1()), c.host, QString::number(c.port),
                     b64Url(c.src.password(32).toLatin1()), fragment(QStringLiteral("10.66.0.2/32")),
                     fragment(c.name));
        },
        // JSON configuration: shadowsocks servers
        [](LinkContext &c) {
            const QJsonObject ss{
                {"protocol", "shadowsocks"},
                {"tag", "proxy"},
                {"settings",
                 QJsonObject{{"servers", QJsonArray{QJsonObject{{"address", c.host},
                                                                {"port", int(c.port)},
                                                                {"method", "2022-blake3-aes-128-gcm"},
                                                                {"password", c.src.password(22)}}}}}},
            };
            return compactJson(jsonConfig(c.name, {ss, freedomOutbound(), blackholeOutbound()}));
        },
        // vless over gRPC and TLS
        [](LinkContext &c) {
            return QStringLiteral("vless://%1@%2:%3?encryption=none&security=tls&type=grpc&serviceName=vl#%4")
                .arg(c.src.uuid(), c.host, QString::number(c.port), fragment(c.name));
        },
        // JSON configuration: WireGuard peer, named by its tag. No interface `address` list:
        // readers that take a server from settings.address would read that list as the host.
        [](LinkContext &c) {
            // The profile name does not appear in this configuration; the tag carries only the
            // country code, such as "SE-wg" for profile 16. Host and port are joined in the peer's
            // endpoint instead of standing in separate fields.
            const QJsonObject wg{
                {"protocol", "wireguard"},
                {"tag", QStringLiteral("%1-wg").arg(QLatin1String(c.country.code))},
                {"settings",
                 QJsonObject{{"secretKey", b64(c.src.password(32).toLatin1())},
                             {"peers", QJsonArray{QJsonObject{
                                           {"publicKey", b64(c.src.password(32).toLatin1())},
                                           {"endpoint", QStringLiteral("%1:%2").arg(c.host).arg(c.port)}}}}}},
            };
            return compactJson(jsonConfig(QString(), {wg, freedomOutbound()}));
        },
        // vmess over mKCP
        [](LinkContext &c) {
            const QJsonObject o{
                {"v", "2"},           {"ps", c.name}, {"add", c.host}, {"port", QString::number(c.port)},
                {"id", c.src.uuid()}, {"aid", "0"},   {"net", "kcp"},  {"type", "wechat-video"},
                {"tls", "none"}};
            return QStringLiteral("vmess://") + b64(compactJson(o).toUtf8());
        },
        // shadowsocks, legacy form with everything in Base64
        [](LinkContext &c) {
            // Method, password, host and port all disappear into the Base64 text, so a reader
            // finds no @ or port until it has decoded the body. Only the name after the # stays
            // outside.
            const QString plain = QStringLiteral("aes-128-gcm:%1@%2:%3")
                                      .arg(c.src.password(14), c.host, QString::number(c.port));
            return QStringLiteral("ss://") + b64(plain.toUtf8()) + QLatin1Char('#') + fragment(c.name);
        },
        // JSON configuration: vmess with websocket and TLS, remark in "ps"
        [](LinkContext &c) {
            QJsonObject config = jsonConfig(
                QString(),
                {QJsonObject{
                     {"protocol", "vmess"},
                     {"tag", "proxy"},
                     {"settings",
                      QJsonObject{{"vnext", QJsonArray{QJsonObject{
                                                {"address", c.host},
                                                {"port", int(c.port)},
                                                {"users", QJsonArray{QJsonObject{{"id", c.src.uuid()},
                                                                                 {"alterId", 0}}}}}}}}},
                     {"streamSettings", QJsonObject{{"network", "ws"}, {"security", "tls"}}}},
                 freedomOutbound()});
            // Added at the top level after jsonConfig was called without remarks, so "ps" is the
            // only place that holds the name.
            config.insert(QStringLiteral("ps"), c.name);
            return compactJson(config);
        },
        // vless without TLS over websocket
        [](LinkContext &c) {
            return QStringLiteral("vless://%1@%2:%3?encryption=none&security=none&type=ws&path=%4#%5")
                .arg(c.src.uuid(), c.host, QString::number(c.port), fragment(QStringLiteral("/")),
                     fragment(c.name));
        },
        // JSON configuration with no usable outbound (routing only)
        [](LinkContext &c) {
            // Uses neither host nor port and draws nothing from the Source. Profiles 21, 43 and 65
            // get this one, and a reader has to cope with a configuration that names no server.
            return compactJson(jsonConfig(c.name, {freedomOutbound(), blackholeOutbound()}));
        },
    };
}

// How a profile names itself: a flag, an ISO token, an English or a Persian name.
QString profileName(const Country &country, int index) {
    const QString code = QLatin1String(country.code);
    const QString city = QString::fromUtf8(country.city);
    // Five forms against twelve countries give 60 different pairs, so the 80 profiles show each
    // country in each form. Profile 1 becomes "TR-02 Istanbul", profile 2 "Japan Tokyo #2" and
    // profile 4 "Node 4 Stockholm".
    switch (index % 5) {
    case 0:
        // The first arg call fills %1 and %2 in one pass, and the second writes the number two
        // digits wide with a leading zero: profile 10 ends in "New York-04", from 10 % 7 + 1.
        return QStringLiteral("%1 %2-%3")
            .arg(flagOf(country.code), city)
            .arg(index % 7 + 1, 2, 10, QLatin1Char('0'));
    case 1:
        return QStringLiteral("%1-%2 %3").arg(code).arg(index % 9 + 1, 2, 10, QLatin1Char('0')).arg(city);
    case 2:
        return QStringLiteral("%1 %2 #%3").arg(QString::fromUtf8(country.name), city).arg(index);
    case 3:
        return QStringLiteral("%1 - سرور %2").arg(QString::fromUtf8(country.persianName)).arg(index % 4 + 1);
    default:
        return QStringLiteral("Node %1 %2").arg(index).arg(city);
    }
}

// The service's own country value: a code, a flag, a name, lower case, or nothing.
std::optional<QString> countryHint(const Country &country, int index) {
    // Remainders 4 and 5 give no value, so a third of the indexes have no hint and the country can
    // only be told from the name. Six divides the twelve-step country cycle, so a country keeps
    // the same form throughout: Germany is "DE" and the United Kingdom is "gb".
    switch (index % 6) {
    case 0:
        return QString::fromLatin1(country.code);
    case 1:
        return flagOf(country.code);
    case 2:
        return QString::fromUtf8(country.name);
    case 3:
        return QString::fromLatin1(country.code).toLower();
    default:
        return std::nullopt;
    }
}

// Makes count proxies on one host. The values depend on the index and on the order of draws but
// not on count, so a longer list from the same seed begins with the same proxies as a shorter one.
QList<CatalogueProxy> demoProxies(const DemoEndpoints &ends, Source &src, const QDateTime &epoch, int count) {
    static const char *const fakeTlsDomains[] = {"www.cloudflare.com", "cdn.jsdelivr.net",
                                                 "www.microsoft.com", "dl.google.com"};
    QList<CatalogueProxy> proxies;
    for (int i = 0; i < count; ++i) {
        CatalogueProxy p;
        // Ids rise with uneven gaps and never repeat: 5000, 5004, 5006, 5010. This keeps an id
        // from being mistaken for a position in the list.
        p.id = 5000 + i * 3 + (i % 2);
        // Past the standard sixty every proxy is a community one, so the large seed keeps
        // the user's own list as small as a real one.
        p.kind = i % 5 == 0 && i < kStandardProxies ? QStringLiteral("my") : QStringLiteral("our");
        p.address = ends.host;
        // Every third proxy takes a port from the unreachable list, so a check has failures to
        // report. When that list is empty, all proxies draw on the reachable ports.
        const bool reachable = i % 3 != 2 || ends.unreachable.isEmpty();
        const QList<quint16> &pool = reachable ? ends.reachable : ends.unreachable;
        // An empty pool falls back to 443, which also avoids a remainder by zero.
        p.port = pool.isEmpty() ? QStringLiteral("443") : QString::number(pool.at(i % pool.size()));
        // Cleared for every fourth proxy, the same ones that get a classic secret below. The port
        // is held as text in either case.
        p.portAsNumber = i % 4 != 3;
        switch (i % 4) {
        case 0:
            // Prefix, 16 random bytes in hex, then the domain name in hex. Dividing by four first
            // steps through the domains one at a time: proxies 0, 4, 8 and 12 use the four in
            // order, and 16 starts again.
            p.secret = QStringLiteral("ee") + src.hex(32) +
                       QString::fromLatin1(QByteArray(fakeTlsDomains[(i / 4) % 4]).toHex());
            p.generation = QStringLiteral("faketls");
            break;
        case 1:
            // Still counted as faketls although no domain follows the random part, so the prefix
            // alone decides the generation.
            p.secret = QStringLiteral("ee") + src.hex(32);
            p.generation = QStringLiteral("faketls");
            break;
        case 2:
            p.secret = QStringLiteral("dd") + src.hex(32);
            p.generation = QStringLiteral("secure");
            break;
        default:
            p.secret = src.hex(32);
            p.generation = QStringLiteral("classic");
        }
        // Pins both ends of the range at known indexes, 100 at proxy 0 and 0 at proxy 7. Those two
        // make no draw.
        p.percent = i == 0 ? 100 : i == 7 ? 0 : src.below(101);
        if (i % 7 != 6)
            p.createdAt = isoVariant(epoch.addSecs(qint64(i) * 37 * 3600), i);
        // None of these indexes is a multiple of five, so the three rewarded proxies are all of
        // kind "our".
        p.rewarded = i == 1 || i == 4 || i == 9;
        proxies.append(p);
    }
    return proxies;
}

// Makes 80 profiles by combining cycles of different lengths for country, port, format, name and
// percentage, so that the odd cases meet in many combinations.
QList<CatalogueV2ray> demoV2ray(const DemoEndpoints &ends, Source &src, const QDateTime &epoch) {
    const QList<LinkMaker> makers = linkMakers();
    QList<CatalogueV2ray> configs;
    for (int i = 0; i < 80; ++i) {
        const Country &country = kCountries[(i * 5) % kCountryCount];
        const bool reachable = i % 4 != 3 || ends.unreachable.isEmpty();
        const QList<quint16> &pool = reachable ? ends.reachable : ends.unreachable;
        LinkContext context{src, ends.host, pool.isEmpty() ? quint16(443) : pool.at(i % pool.size()),
                            profileName(country, i), country};
        CatalogueV2ray config;
        // Unique and rising with uneven gaps: 9000, 9004, 9008, 9009.
        config.id = 9000 + i * 3 + (i % 3);
        // The maker draws its credentials here, before the percentage is drawn below; swapping the
        // two steps would change both.
        config.link = makers.at(i % makers.size())(context);
        // Three kinds of percentage: none for six profiles such as 5 and 18, a fraction from 0.9
        // to 99.9 for those ending in 3, and whole numbers for the rest, with 100 fixed at profile
        // 2 and 0 at profile 11.
        if (i % 13 == 5)
            config.percent = std::nullopt;
        else if (i % 10 == 3)
            config.percent = src.below(100) + 0.9;
        else
            config.percent = i == 2 ? 100 : i == 11 ? 0 : src.below(101);
        config.country = countryHint(country, i);
        // Every sixth profile has no date, and those also lack a country hint. The extra 61
        // seconds per step make minutes and seconds differ too: profile 1 is dated 2024-03-02
        // 07:01:01.
        if (i % 6 != 5)
            config.createdAt = isoVariant(epoch.addSecs(qint64(i) * 23 * 3600 + i * 61), i);
        configs.append(config);
    }
    return configs;
}

} // namespace

Catalogue demoCatalogue(const DemoEndpoints &ends, DemoSize size) {
    Source src(20240501);
    const QDateTime epoch(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    Catalogue c;
    // Every fifth of the first sixty is the user's own; all others are community proxies.
    const int ownProxies = kStandardProxies / 5;
    // Proxies are drawn first from the shared source, so the large size leaves it further along
    // and the V2Ray profiles get other credentials and random percentages. Their ids, names, ports
    // and dates stay the same, as these come from the index.
    c.proxies = demoProxies(ends, src, epoch,
                            size == DemoSize::large ? ownProxies + kLargeCommunityProxies : kStandardProxies);
    c.v2ray = demoV2ray(ends, src, epoch);
    // Paths are appended without a separator, so the base address has to end in a slash.
    const QString base = ends.baseUrl;
    // The entries vary on purpose: with and without body text, with and without a link, in English
    // and in Persian.
    c.news = {
        {1, QStringLiteral("Welcome to Ombrel"),
         QStringLiteral(
             "Pick a proxy from the Community list, or open the Xray tab for V2Ray configurations. "
             "Servers are checked from your device, so the ranking reflects your network."),
         false, QString()},
        {2, QStringLiteral("New servers in Frankfurt and Helsinki"),
         QStringLiteral("Twelve new community proxies were added this week."), true, base + "pages/news-2"},
        {3, QStringLiteral("Maintenance on Sunday"), QString(), false, QString()},
        {4, QStringLiteral("نسخه جدید اومبرل"),
         QStringLiteral("نسخه جدید با سرعت بیشتر و رفع اشکال منتشر شد."), false, base + "pages/release"},
    };
    // Covers three placements, with both complete entries and ones that lack an image, text or
    // link. Ids are unique across placements, and the banner reuses the first home image.
    c.promotions = {
        {11, QStringLiteral("home"), base + "assets/promo-home-1.png", false,
         QStringLiteral("Fast servers in Europe"), base + "pages/promo-11"},
        {12, QStringLiteral("home"), base + "assets/promo-home-2.png", true,
         QStringLiteral("Invite a friend and share the best proxy"), base + "pages/promo-12"},
        {13, QStringLiteral("home"), base + "assets/promo-home-3.png", false, QString(), QString()},
        {21, QStringLiteral("popup"), base + "assets/promo-popup-1.png", false,
         QStringLiteral("Join our channel for daily fresh proxies"), base + "pages/promo-21"},
        {22, QStringLiteral("popup"), QString(), false, QString(), QString()},
        {31, QStringLiteral("banner"), base + "assets/promo-home-1.png", false, QStringLiteral("Not shown"),
         QString()},
    };
    c.update = {
        QStringLiteral("Ombrel 0.2.0 is available with faster server checks."),
        QStringLiteral(
            "نسخه ۰.۲.۰ اومبرل با بررسی سریع‌تر سرورها منتشر شد.")};
    return c;
}

} // namespace catalogue_service

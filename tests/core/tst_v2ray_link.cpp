/*
 * Checks how share links and JSON configurations are turned into one V2rayLink, and what labels,
 * link recognition and QR size check make of it. Small helpers build the Base64 forms, so the
 * tables can state their payloads in plain text. Each table slot fills named columns that the slot
 * of the same name fetches row by row. The last test mutates valid links from a fixed random seed
 * and checks that parse(), tryParse() and the labels still agree; it also passes the damaged text
 * on to V2rayCountry::detect().
 */
#include "catalogue/v2ray_country.h"
#include "catalogue/v2ray_link.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// vmess://<Base64 of the JSON>, in the standard or URL-safe alphabet, with or without padding.
QString vmess(const QByteArray &json, bool urlSafe = false, bool padded = true,
              const QString &fragment = {}) {
    QByteArray::Base64Options options = urlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding;
    if (!padded)
        options |= QByteArray::OmitTrailingEquals;
    // Base64 output is pure ASCII, so fromLatin1() loses nothing.
    QString link = u"vmess://"_s + QString::fromLatin1(json.toBase64(options));
    // The fragment is appended as given, so the caller must percent-encode it first, as in
    // "From%20Tag".
    if (!fragment.isEmpty())
        link += u'#' + fragment;
    return link;
}

// The legacy form: method, password, host and port all sit inside one Base64 block. A query or
// fragment goes in tail and stays readable after it.
QString ss(const QByteArray &plain, const QString &tail = {}) {
    return u"ss://"_s + QString::fromLatin1(plain.toBase64()) + tail;
}

// The defaults are the opposite of those in vmess(): URL-safe and unpadded here, standard and
// padded there. Check the flags when moving a row from one helper to the other.
QString base64(const QByteArray &bytes, bool urlSafe = true, bool padded = false) {
    QByteArray::Base64Options options = urlSafe ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding;
    if (!padded)
        options |= QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(bytes.toBase64(options));
}

// ssr://<Base64 of host:port:protocol:method:obfs:Base64(password)/?parameters>
QString ssr(const QString &plain, bool urlSafe = true, bool padded = false) {
    // Text fields such as the password and remarks must already be encoded with b64Text() when
    // they arrive here, so they end up encoded twice.
    return u"ssr://"_s + base64(plain.toUtf8(), urlSafe, padded);
}

QString b64Text(const QString &text) {
    return base64(text.toUtf8());
}

// "?>" in the password makes its Base64 hold "-"; the whole form then encodes with "/" and
// "==" in the standard alphabet, so the URL-safe and standard links really differ.
const QString kSsrPassword = b64Text(u"p@ss?>w0rd"_s);
// Keep this below kSsrPassword: constants at namespace scope in one source file are initialised
// from top to bottom, and this one reads the other while it is being built.
const QString kSsrPersian = u"ssr.example.net:443:origin:chacha20-ietf:plain:"_s + kSsrPassword +
                            u"/?remarks="_s + b64Text(u"سرور آلمان"_s);

// WS and TLS are upper-case so that rows using this payload also prove lower-casing. The port is a
// JSON number here and a string in kVmessUnsafeJson, so both spellings are covered.
const QByteArray kVmessJson =
    R"({"v":"2","ps":"DE node","add":"1.2.3.4","port":443,"id":"x","net":"WS","tls":"TLS"})";
// "n?>" makes the standard alphabet emit "/", so the URL-safe form really differs.
const QByteArray kVmessUnsafeJson = R"({"add":"5.6.7.8","port":"8080","ps":"n?>","net":"tcp"})";

} // namespace

class TestV2rayLink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the data slot by name: a test slot plus "_data". Renaming one of a pair
    // without the other leaves the test without its rows.
    void parse_data();
    void parse();
    void labels_data();
    void labels();
    void tryParse_data();
    void tryParse();
    void textHelpers();
    void fitsInQr_data();
    void fitsInQr();
    void neverFails();
};

void TestV2rayLink::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("isJson");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("security");
    QTest::addColumn<QString>("name");

    // Keeps the rows short by accepting plain literals. The values must be streamed in the order
    // and with the types of the addColumn() calls above, because Qt Test matches them by position
    // and checks the type.
    auto row = [](const char *tag, const QString &text, const char *scheme, bool isJson, const QString &host,
                  const char *port, const char *type, const char *security, const QString &name) {
        QTest::newRow(tag) << text << QString::fromUtf8(scheme) << isJson << host << QString::fromUtf8(port)
                           << QString::fromUtf8(type) << QString::fromUtf8(security) << name;
    };

    // URI-shaped links
    row("vless full", u"vless://uuid@1.2.3.4:443?type=ws&security=tls#My%20Node"_s, "vless", false,
        u"1.2.3.4"_s, "443", "ws", "tls", u"My Node"_s);
    // Without a security parameter trojan is taken as tls, while vless in the next row is taken as
    // none. The default depends on the scheme.
    row("trojan defaults to tls", u"trojan://secret@1.2.3.4:443"_s, "trojan", false, u"1.2.3.4"_s, "443",
        "tcp", "tls", {});
    row("vless defaults to none", u"vless://secret@1.2.3.4:443"_s, "vless", false, u"1.2.3.4"_s, "443", "tcp",
        "none", {});
    row("plus as blank", u"vless://u@h:1#My+Node"_s, "vless", false, u"h"_s, "1", "tcp", "none",
        u"My Node"_s);
    row("broken escape kept raw", u"vless://u@h:1#100%"_s, "vless", false, u"h"_s, "1", "tcp", "none",
        u"100%"_s);
    // Decoding is all or nothing: %zz is no valid escape, so the whole name stays raw and even the
    // plus is not turned into a blank.
    row("broken escape keeps plus", u"vless://u@h:1#a+b%zz"_s, "vless", false, u"h"_s, "1", "tcp", "none",
        u"a+b%zz"_s);
    // %FF is a well-formed escape, but the byte 0xFF cannot occur in UTF-8. Keeping the raw text
    // avoids a replacement character in the name.
    row("escape that is not UTF-8 kept raw", u"vless://u@h:1#x%FF"_s, "vless", false, u"h"_s, "1", "tcp",
        "none", u"x%FF"_s);
    row("UTF-8 escapes", u"vless://u@h:1#%F0%9F%87%A9%F0%9F%87%AA%20Berlin"_s, "vless", false, u"h"_s, "1",
        "tcp", "none", u"🇩🇪 Berlin"_s);
    row("ipv6 with port", u"vless://u@[2001:db8::1]:8443?security=reality"_s, "vless", false,
        u"2001:db8::1"_s, "8443", "tcp", "reality", {});
    row("ipv6 without port", u"vless://u@[2001:db8::1]"_s, "vless", false, u"2001:db8::1"_s, "", "tcp",
        "none", {});
    // After the closing bracket a port is accepted just when a colon follows directly. Here an x
    // comes first, so the port stays empty although ":5" is present.
    row("ipv6 junk after bracket", u"vless://u@[::1]x:5"_s, "vless", false, u"::1"_s, "", "tcp", "none", {});
    // With no closing bracket this is not read as IPv6; the text is split at the colon and the
    // stray bracket stays in the host.
    row("open bracket only", u"vless://u@[abc:443"_s, "vless", false, u"[abc"_s, "443", "tcp", "none", {});
    row("scheme case and blanks", u"  VLESS://u@h:443?type=GRPC&security=TLS  "_s, "vless", false, u"h"_s,
        "443", "grpc", "tls", {});
    // The order of cuts matters: the path goes first, leaving a@b@h:80, and then the last @ ends
    // the user info. Looking for the last @ in the full text would give the host q and port 9.
    row("path and user info dropped", u"vless://a@b@h:80/p@q:9?type=ws"_s, "vless", false, u"h"_s, "80", "ws",
        "none", {});
    row("keys case-sensitive", u"vless://u@h:1?Type=ws&SECURITY=tls"_s, "vless", false, u"h"_s, "1", "tcp",
        "none", {});
    // A later type replaces the earlier one, and "security" without a value leaves the default
    // none in place.
    row("later key wins, empty pieces skipped", u"vless://u@h:1?&type=ws&&type=grpc&security"_s, "vless",
        false, u"h"_s, "1", "grpc", "none", {});
    // Keys and values are both decoded before use: %74ype becomes type, and %57S becomes WS, which
    // is then lower-cased.
    row("encoded parameter", u"vless://u@h:1?%74ype=%57S"_s, "vless", false, u"h"_s, "1", "ws", "none", {});
    row("non-numeric port kept", u"vless://u@h:abc"_s, "vless", false, u"h"_s, "abc", "tcp", "none", {});
    row("no port", u"trojan://p@example.com#x"_s, "trojan", false, u"example.com"_s, "", "tcp", "tls",
        u"x"_s);
    row("nothing after scheme", u"vless://"_s, "vless", false, {}, "", "tcp", "none", {});
    row("unknown scheme", u"socks5://u:p@10.0.0.1:1080#S"_s, "socks5", false, u"10.0.0.1"_s, "1080", "tcp",
        "none", u"S"_s);
    // The scheme gets no special transport in a link, so the type is the default tcp. The JSON
    // form of the same protocol yields udp, and isUdp() reports true for both, see labels_data().
    row("wireguard link is just another scheme", u"wireguard://key@1.1.1.1:51820"_s, "wireguard", false,
        u"1.1.1.1"_s, "51820", "tcp", "none", {});
    row("no scheme", u"1.2.3.4:443"_s, "", false, u"1.2.3.4"_s, "443", "tcp", "none", {});
    // The separator is removed even though nothing stands before it; the scheme is empty, not an
    // error.
    row("separator at start", u"://h:1"_s, "", false, u"h"_s, "1", "tcp", "none", {});
    row("empty text", u""_s, "", false, {}, "", "tcp", "none", {});

    // UDP schemes: transport and security are fixed
    row("hy2", u"hy2://pw@h.example:443?type=ws&security=none&sni=x#Fast"_s, "hy2", false, u"h.example"_s,
        "443", "quic", "tls", u"Fast"_s);
    row("hysteria2", u"hysteria2://pw@h:8443"_s, "hysteria2", false, u"h"_s, "8443", "quic", "tls", {});
    row("tuic", u"tuic://uuid:pw@[::1]:443?congestion_control=bbr"_s, "tuic", false, u"::1"_s, "443", "quic",
        "tls", {});

    // vmess
    row("vmess base64", vmess(kVmessJson), "vmess", false, u"1.2.3.4"_s, "443", "ws", "tls", u"DE node"_s);
    row("vmess unpadded", vmess(kVmessJson, false, false), "vmess", false, u"1.2.3.4"_s, "443", "ws", "tls",
        u"DE node"_s);
    row("vmess url-safe unpadded", vmess(kVmessUnsafeJson, true, false), "vmess", false, u"5.6.7.8"_s, "8080",
        "tcp", "none", u"n?>"_s);
    // An empty ps counts as missing, so the fragment supplies the name and is percent-decoded on
    // the way.
    row("vmess empty ps takes fragment",
        vmess(R"({"add":"h","port":"1","ps":""})", false, true, u"From%20Tag"_s), "vmess", false, u"h"_s, "1",
        "tcp", "none", u"From Tag"_s);
    row("vmess ps wins over fragment", vmess(R"({"add":"h","ps":" PS "})", false, true, u"Frag"_s), "vmess",
        false, u"h"_s, "", "tcp", "none", u"PS"_s);
    // JSON null reads as missing, giving empty text or the default. A tls value other than tls,
    // such as xtls, counts as none.
    row("vmess nulls and other tls", vmess(R"({"add":null,"port":null,"net":null,"tls":"xtls"})"), "vmess",
        false, {}, "", "tcp", "none", {});
    // JSON does not separate integers from fractions, so 443.0 must come out as 443 without a
    // decimal part, and the number 7 becomes a usable name.
    row("vmess numbers as text", vmess(R"({"add":"h","port":443.0,"ps":7})"), "vmess", false, u"h"_s, "443",
        "tcp", "none", u"7"_s);
    row("vmess uri-shaped", u"vmess://uuid@h:80?type=ws#x"_s, "vmess", false, u"h"_s, "80", "ws", "none",
        u"x"_s);
    // The payload decodes and is valid JSON, but an array is no vmess object. The link is then
    // read as a URI, which makes the Base64 text itself the host.
    row("vmess base64 of an array", u"vmess://"_s + QString::fromLatin1(QByteArray("[1]").toBase64()),
        "vmess", false, QString::fromLatin1(QByteArray("[1]").toBase64()), "", "tcp", "none", {});
    // Five characters cannot be Base64: a remainder of 1 after groups of four holds 6 bits, less
    // than a byte. The text falls back to being the host.
    row("vmess bad base64 length", u"vmess://abcde"_s, "vmess", false, u"abcde"_s, "", "tcp", "none", {});

    // shadowsocks
    row("ss sip002 plugin",
        u"ss://YWVzLTI1Ni1nY206cGFzcw@1.2.3.4:8388/?plugin=OBFS-LOCAL%3Bobfs%3Dhttp#Name"_s, "ss", false,
        u"1.2.3.4"_s, "8388", "obfs-local", "none", u"Name"_s);
    // The type is the plugin name up to the first semicolon, in lower case. Parameters are parted
    // by &, so raw semicolons must not split the plugin value.
    row("ss plugin with raw semicolon", u"ss://YWVzOnB3@h:1?plugin=V2ray-Plugin;tls;host=x"_s, "ss", false,
        u"h"_s, "1", "v2ray-plugin", "none", {});
    row("ss without plugin", u"ss://YWVzOnB3@h:8388#N"_s, "ss", false, u"h"_s, "8388", "tcp", "none", u"N"_s);
    row("ss legacy", ss("aes-256-gcm:p@ss@5.6.7.8:8388", u"#Legacy"_s), "ss", false, u"5.6.7.8"_s, "8388",
        "tcp", "none", u"Legacy"_s);
    row("ss legacy ipv6 and query", ss("chacha20:pw@[2001:db8::2]:443", u"?plugin=x#L"_s), "ss", false,
        u"2001:db8::2"_s, "443", "x", "none", u"L"_s);
    // This decodes well, but without an @ there is no host part, so the undecoded text is used as
    // the host.
    row("ss base64 without at", ss("no-at-sign"), "ss", false,
        QString::fromLatin1(QByteArray("no-at-sign").toBase64()), "", "tcp", "none", {});
    row("ss not base64", u"ss://%%%"_s, "ss", false, u"%%%"_s, "", "tcp", "none", {});

    // ShadowsocksR: the whole link is Base64; fields are read from the decoded text
    row("ssr url-safe, unpadded", ssr(kSsrPersian), "ssr", false, u"ssr.example.net"_s, "443", "tcp", "none",
        u"سرور آلمان"_s);
    row("ssr standard alphabet, padded", ssr(kSsrPersian, false, true), "ssr", false, u"ssr.example.net"_s,
        "443", "tcp", "none", u"سرور آلمان"_s);
    // Of the parameters, the remarks value becomes the name; obfsparam and group leave no trace in
    // the compared fields.
    row("ssr ipv4, obfsparam and group",
        ssr(u"203.0.113.7:8388:auth_aes128_md5:aes-256-cfb:tls1.2_ticket_auth:"_s + kSsrPassword +
            u"/?obfsparam="_s + b64Text(u"cdn.example.com"_s) + u"&remarks="_s +
            b64Text(u"🇩🇪 Frankfurt 01"_s) + u"&group="_s + b64Text(u"Ombrel"_s)),
        "ssr", false, u"203.0.113.7"_s, "8388", "tcp", "none", u"🇩🇪 Frankfurt 01"_s);
    row("ssr ipv6 in brackets",
        ssr(u"[2001:db8::15]:993:auth_chain_a:none:http_simple:"_s + kSsrPassword + u"/?remarks="_s +
            b64Text(u"Москва 🇷🇺"_s)),
        "ssr", false, u"2001:db8::15"_s, "993", "tcp", "none", u"Москва 🇷🇺"_s);
    // Colons inside the address make counting from the left useless. Taking five fields from the
    // right (1080, origin, rc4-md5, plain, password) leaves 2001:db8:0:1::7 as the host.
    row("ssr bare ipv6, no parameters", ssr(u"2001:db8:0:1::7:1080:origin:rc4-md5:plain:"_s + kSsrPassword),
        "ssr", false, u"2001:db8:0:1::7"_s, "1080", "tcp", "none", {});
    row("ssr without remarks",
        ssr(u"198.51.100.4:2333:origin:aes-128-ctr:plain:"_s + kSsrPassword + u"/?obfsparam=&group="_s +
            b64Text(u"Ombrel"_s)),
        "ssr", false, u"198.51.100.4"_s, "2333", "tcp", "none", {});
    // The standard alphabet contains a slash, so the parameters begin at "/?" and not at the first
    // slash, which lies inside the password here.
    row("ssr password in the standard alphabet",
        ssr(u"h.example:80:origin:none:plain:YWJj/w==/?remarks="_s + b64Text(u"N"_s), false, true), "ssr",
        false, u"h.example"_s, "80", "tcp", "none", u"N"_s);
    // A remark that does not decode as Base64 is still used, with its percent escapes resolved.
    row("ssr remark that is not Base64", ssr(u"h.example:80:origin:none:plain:cHc/?remarks=Node%201"_s),
        "ssr", false, u"h.example"_s, "80", "tcp", "none", u"Node 1"_s);
    // Six fields are present, but the port is a word, so the decoded text is rejected as a whole
    // and the Base64 block becomes the host.
    const QString wordPort = base64("h.example:http:origin:none:plain:cHc");
    row("ssr port not a number, read as written", u"ssr://"_s + wordPort, "ssr", false, wordPort, "", "tcp",
        "none", {});
    // Four fields where six are needed; the result is the same fallback as for the word port.
    const QString fewFields = base64("h.example:8388:plain:cHc");
    row("ssr too few fields, read as written", u"ssr://"_s + fewFields, "ssr", false, fewFields, "", "tcp",
        "none", {});
    row("ssr not Base64, read as written", u"ssr://not base64!:443#x"_s, "ssr", false, u"not base64!"_s,
        "443", "tcp", "none", u"x"_s);
    row("ssr empty", u"ssr://"_s, "ssr", false, {}, "", "tcp", "none", {});

    // JSON configurations
    const QString freedomAndVless = uR"({"outbounds":[{"protocol":"freedom","tag":"direct"},
            {"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"v.example","port":443}]},
             "streamSettings":{"network":"WS","security":"TLS"}}]})"_s;
    // The freedom outbound comes first but only sends traffic out directly, so the vless one is
    // taken. Its tag "proxy" is a generic label and leaves the name empty.
    row("json picks the proxy", freedomAndVless, "vless", true, u"v.example"_s, "443", "ws", "tls", {});
    row("json tag as name",
        uR"({"outbounds":[{"protocol":"vless","tag":"DE-1","settings":{"vnext":[{"address":"v","port":1}]}}]})"_s,
        "vless", true, u"v"_s, "1", "tcp", "none", u"DE-1"_s);
    // Generic tags are recognised in any case, unlike the tag that selects an outbound, see the
    // next row. The port is a string here and is accepted like a number.
    row("json generic tag in capitals",
        uR"({"outbounds":[{"protocol":"trojan","tag":"OUTBOUND","settings":{"servers":[{"address":"t","port":"2"}]}}]})"_s,
        "trojan", true, u"t"_s, "2", "tcp", "none", {});
    row("json tag proxy is case-sensitive",
        uR"({"outbounds":[{"protocol":"vmess","tag":"a","settings":{"vnext":[{"address":"first"}]}},
            {"protocol":"vless","tag":"Proxy","settings":{"vnext":[{"address":"second"}]}}]})"_s,
        "vmess", true, u"first"_s, "", "tcp", "none", u"a"_s);
    // Blanks around the tag and protocol are trimmed, so " proxy " selects the second outbound
    // over the first. The root remarks supply the name.
    row("json proxy tag after others",
        uR"({"remarks":"R","outbounds":[{"protocol":"vmess","tag":"a","settings":{"vnext":[{"address":"first"}]}},
            {"protocol":" VLESS ","tag":" proxy ","settings":{"vnext":[{"address":"second"}]}}]})"_s,
        "vless", true, u"second"_s, "", "tcp", "none", u"R"_s);
    // With no usable outbound the scheme is "json" and type and security stay empty, not tcp and
    // none. The root name is still read, because an outbounds list exists.
    row("json only direct outbounds",
        uR"({"remarks":"Root","outbounds":[{"protocol":"freedom"},{"protocol":"blackhole"},{"tag":"x"}]})"_s,
        "json", true, {}, "", "", "", u"Root"_s);
    row("json without outbounds", uR"({"remarks":"Ignored","inbounds":[]})"_s, "json", true, {}, "", "", "",
        {});
    row("json malformed", u"  {\"outbounds\": [ "_s, "json", true, {}, "", "", "", {});
    // Name keys are tried in the order remarks, remark, ps, name; blank, empty and null values are
    // passed over until "N" is found.
    row("json name order",
        uR"({"remarks":" ","remark":"","ps":null,"name":"N","outbound":{"protocol":"http"}})"_s, "http", true,
        {}, "", "tcp", "none", u"N"_s);
    // The peer endpoint holds host and port in one string and is split here. Stream settings are
    // ignored for this protocol, which is fixed to udp without security.
    row("json wireguard peer",
        uR"({"outbounds":[{"protocol":"wireguard","settings":{"peers":[{"endpoint":"1.2.3.4:443"}]},
            "streamSettings":{"network":"ws","security":"tls"}}]})"_s,
        "wireguard", true, u"1.2.3.4"_s, "443", "udp", "none", {});
    // settings.address is a list of the interface's own addresses here, not the server, so it must
    // not hide the peer endpoint.
    row("json wireguard peer with interface addresses",
        uR"({"outbounds":[{"protocol":"wireguard","settings":{"address":["10.66.0.2/32"],"peers":[{"endpoint":"1.2.3.4:443"}]},
            "streamSettings":{"network":"ws","security":"tls"}}]})"_s,
        "wireguard", true, u"1.2.3.4"_s, "443", "udp", "none", {});
    row("json shadowsocks", uR"({"outbounds":[{"protocol":"Shadowsocks","settings":{"servers":[{"address":"s",
            "port":8388}]},"streamSettings":{"network":"tcp"}}]})"_s,
        "ss", true, u"s"_s, "8388", "tcp", "none", {});
    // The JSON protocol name hysteria is mapped to the scheme hysteria2, which fixes quic and tls
    // over the stream settings. The address sits directly in settings, without a server list.
    row("json hysteria", uR"({"outbounds":[{"protocol":"hysteria","settings":{"address":"hy","port":443},
            "streamSettings":{"network":"tcp","security":"none"}}]})"_s,
        "hysteria2", true, u"hy"_s, "443", "quic", "tls", {});
    row("json tuic",
        uR"({"outbounds":[{"protocol":"tuic","settings":{"servers":[{"address":"t","port":1}]}}]})"_s, "tuic",
        true, u"t"_s, "1", "quic", "tls", {});
    // Three sources are tried: outbounds is no list and is skipped, the single outbound is dns and
    // no proxy, and in outboundDetour the number 7 is passed over before socks is found.
    row("json outbound and detour", uR"({"outbounds":"not a list","outbound":{"protocol":"dns"},
            "outboundDetour":[7,{"protocol":"socks","settings":{"servers":[{"address":"d","port":1080}]}}]})"_s,
        "socks", true, u"d"_s, "1080", "tcp", "none", {});
    // Each place where an address could stand is null, empty or of the wrong type; the host stays
    // empty and the protocol is still reported.
    row("json address null and no peers",
        uR"({"outbounds":[{"protocol":"vless","settings":{"address":null,"vnext":[],"servers":["x"],"peers":[]}}]})"_s,
        "vless", true, {}, "", "tcp", "none", {});
    row("json settings not an object",
        uR"({"outbounds":[{"protocol":"vless","settings":[1],"streamSettings":"tls"}]})"_s, "vless", true, {},
        "", "tcp", "none", {});
}

void TestV2rayLink::parse() {
    QFETCH(QString, text);
    const V2rayLink link = V2rayLink::parse(text);
    QFETCH(QString, scheme);
    QFETCH(bool, isJson);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, type);
    QFETCH(QString, security);
    QFETCH(QString, name);
    // QCOMPARE leaves the function at the first mismatch, so scheme and isJson come first: they
    // show whether the wrong form was read before its details are compared.
    QCOMPARE(link.scheme, scheme);
    QCOMPARE(link.isJson, isJson);
    QCOMPARE(link.host, host);
    QCOMPARE(link.port, port);
    QCOMPARE(link.type, type);
    QCOMPARE(link.security, security);
    QCOMPARE(link.name, name);
}

// The history label joins badge, type and endpoint with " · ", so these columns depend on one
// another: a change to the badge or type text changes the history column too.
void TestV2rayLink::labels_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("protocolLabel");
    QTest::addColumn<QString>("badgeLabel");
    QTest::addColumn<QString>("typeLabel");
    QTest::addColumn<QString>("shortEndpoint");
    QTest::addColumn<QString>("historyLabel");
    QTest::addColumn<bool>("isUdp");

    QTest::newRow("vless tls") << u"vless://u@1.2.3.4:443?type=tcp&security=tls"_s << u"VLESS"_s << u"VLESS"_s
                               << u"tcp + tls"_s << u"1.2.3.4:443"_s << u"VLESS · tcp + tls · 1.2.3.4:443"_s
                               << false;
    QTest::newRow("security none hidden")
        << u"vless://u@h:1?type=ws&security=none"_s << u"VLESS"_s << u"VLESS"_s << u"ws"_s << u"h:1"_s
        << u"VLESS · ws · h:1"_s << false;
    QTest::newRow("kcp is udp") << u"vless://u@h:1?type=kcp&security=tls"_s << u"VLESS"_s << u"VLESS"_s
                                << u"kcp + tls"_s << u"h:1"_s << u"VLESS · kcp + tls · h:1"_s << true;
    QTest::newRow("quic transport is udp")
        << u"trojan://p@h:1?type=quic"_s << u"TROJAN"_s << u"TROJAN"_s << u"quic + tls"_s << u"h:1"_s
        << u"TROJAN · quic + tls · h:1"_s << true;
    QTest::newRow("hy2") << u"hy2://p@h:443"_s << u"HY2"_s << u"HY2"_s << u"quic + tls"_s << u"h:443"_s
                         << u"HY2 · quic + tls · h:443"_s << true;
    QTest::newRow("hysteria2") << u"hysteria2://p@h"_s << u"HY2"_s << u"HY2"_s << u"quic + tls"_s << u"h"_s
                               << u"HY2 · quic + tls · h"_s << true;
    QTest::newRow("tuic") << u"tuic://p@h:1"_s << u"TUIC"_s << u"TUIC"_s << u"quic + tls"_s << u"h:1"_s
                          << u"TUIC · quic + tls · h:1"_s << true;
    QTest::newRow("ss") << u"ss://YWVzOnB3@h:8388"_s << u"SS"_s << u"SS"_s << u"tcp"_s << u"h:8388"_s
                        << u"SS · tcp · h:8388"_s << false;
    // An empty endpoint is left out together with its separator, so the history label does not end
    // in a dangling dot.
    QTest::newRow("no host") << u"vmess://"_s << u"VMESS"_s << u"VMESS"_s << u"tcp"_s << QString()
                             << u"VMESS · tcp"_s << false;
    // For a link of an unknown scheme the type label repeats the scheme instead of showing the
    // assumed tcp, which is why SOCKS5 appears twice in the history label.
    QTest::newRow("unknown scheme") << u"socks5://h:1080"_s << u"SOCKS5"_s << u"SOCKS5"_s << u"SOCKS5"_s
                                    << u"h:1080"_s << u"SOCKS5 · SOCKS5 · h:1080"_s << false;
    // isUdp() must look at the scheme as well as the type, since parse() stores tcp for this link.
    QTest::newRow("wireguard link is udp")
        << u"wireguard://k@h:51820"_s << u"WIREGUARD"_s << u"WIREGUARD"_s << u"WIREGUARD"_s << u"h:51820"_s
        << u"WIREGUARD · WIREGUARD · h:51820"_s << true;
    QTest::newRow("ssr decoded") << ssr(u"[2001:db8::15]:993:origin:none:plain:cHc/?remarks="_s +
                                        b64Text(u"R"_s))
                                 << u"SSR"_s << u"SSR"_s << u"SSR"_s << u"[2001:db8::15]:993"_s
                                 << u"SSR · SSR · [2001:db8::15]:993"_s << false;
    QTest::newRow("json vless")
        << uR"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"v","port":443}]},
               "streamSettings":{"network":"grpc","security":"reality"}}]})"_s
        << u"VLESS"_s << u"VLESS · JSON"_s << u"grpc + reality"_s << u"v:443"_s
        << u"VLESS · JSON · grpc + reality · v:443"_s << false;
    QTest::newRow("json hysteria")
        << uR"({"outbounds":[{"protocol":"hysteria","settings":{"address":"h","port":1}}]})"_s << u"HY2"_s
        << u"HY2 · JSON"_s << u"quic + tls"_s << u"h:1"_s << u"HY2 · JSON · quic + tls · h:1"_s << true;
    QTest::newRow("json wireguard")
        << uR"({"outbounds":[{"protocol":"wireguard","settings":{"peers":[{"endpoint":"[::1]:51820"}]}}]})"_s
        << u"WIREGUARD"_s << u"WIREGUARD · JSON"_s << u"udp"_s << u"[::1]:51820"_s
        << u"WIREGUARD · JSON · udp · [::1]:51820"_s << true;
    // In JSON an unknown protocol does show its transport, unlike the socks5 link above.
    QTest::newRow("json unknown protocol")
        << uR"({"outbounds":[{"protocol":"http","settings":{"servers":[{"address":"p","port":3128}]}}]})"_s
        << u"HTTP"_s << u"HTTP · JSON"_s << u"tcp"_s << u"p:3128"_s << u"HTTP · JSON · tcp · p:3128"_s
        << false;
    QTest::newRow("empty json link") << u"{}"_s << u"JSON"_s << u"JSON"_s << u"JSON"_s << QString()
                                     << u"JSON · JSON"_s << false;
    QTest::newRow("ipv6 endpoint") << u"vless://u@[2001:db8::1]:8443"_s << u"VLESS"_s << u"VLESS"_s
                                   << u"tcp"_s << u"[2001:db8::1]:8443"_s
                                   << u"VLESS · tcp · [2001:db8::1]:8443"_s << false;
    // The limit is 22 characters for the host: this one has 10 + 1 + 7 + 1 + 3 = 22 and stays
    // whole. In the next row 23 are cut to 21 plus the ellipsis, so 22 again.
    QTest::newRow("host of 22 shown whole")
        << u"vless://u@abcdefghij.example.com:443"_s << u"VLESS"_s << u"VLESS"_s << u"tcp"_s
        << u"abcdefghij.example.com:443"_s << u"VLESS · tcp · abcdefghij.example.com:443"_s << false;
    QTest::newRow("host of 23 cut") << u"vless://u@abcdefghijk.example.com"_s << u"VLESS"_s << u"VLESS"_s
                                    << u"tcp"_s << u"abcdefghijk.example.c…"_s
                                    << u"VLESS · tcp · abcdefghijk.example.c…"_s << false;
    QTest::newRow("host of 30 cut, port kept")
        << u"vless://u@abcdefghijklmnopqr.example.com:443"_s << u"VLESS"_s << u"VLESS"_s << u"tcp"_s
        << u"abcdefghijklmnopqr.ex…:443"_s << u"VLESS · tcp · abcdefghijklmnopqr.ex…:443"_s << false;
    // The address has 21 characters and would fit, but the two brackets make it 23. The cut then
    // takes the closing bracket away, and the port still follows.
    QTest::newRow("brackets count toward the cut")
        << u"vless://u@[2001:db8:aaaa:bbbb::1]:443"_s << u"VLESS"_s << u"VLESS"_s << u"tcp"_s
        << u"[2001:db8:aaaa:bbbb::…:443"_s << u"VLESS · tcp · [2001:db8:aaaa:bbbb::…:443"_s << false;
}

void TestV2rayLink::labels() {
    QFETCH(QString, text);
    QFETCH(QString, protocolLabel);
    QFETCH(QString, badgeLabel);
    QFETCH(QString, typeLabel);
    QFETCH(QString, shortEndpoint);
    QFETCH(QString, historyLabel);
    QFETCH(bool, isUdp);
    const V2rayLink link = V2rayLink::parse(text);
    QCOMPARE(link.protocolLabel(), protocolLabel);
    QCOMPARE(link.badgeLabel(), badgeLabel);
    QCOMPARE(link.typeLabel(), typeLabel);
    QCOMPARE(link.shortEndpoint(), shortEndpoint);
    QCOMPARE(link.historyLabel(), historyLabel);
    QCOMPARE(link.isUdp(), isUdp);
}

// Recognition is stricter than parse(), which returns a link for whatever it gets. Listed schemes
// pass even with a broken payload, ssr must decode, and JSON needs a non-empty list of outbounds.
void TestV2rayLink::tryParse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isLink");

    QTest::newRow("vless") << u"vless://u@h:443"_s << true;
    QTest::newRow("padded, upper-case scheme") << u"  VMESS://u@h:443"_s << true;
    QTest::newRow("malformed vmess") << u"vmess://%%%"_s << true;
    QTest::newRow("bare scheme") << u"tuic://"_s << true;
    QTest::newRow("every known scheme: ss") << u"ss://x"_s << true;
    QTest::newRow("hy2") << u"hy2://x"_s << true;
    QTest::newRow("hysteria2") << u"hysteria2://x"_s << true;
    QTest::newRow("trojan") << u"trojan://x"_s << true;
    QTest::newRow("wireguard") << u"wireguard://k@h:1"_s << false;
    QTest::newRow("socks5") << u"socks5://h:1"_s << false;
    QTest::newRow("ssr that decodes") << u" SSR://"_s + ssr(kSsrPersian).mid(6) << true;
    QTest::newRow("ssr that does not decode") << u"ssr://not base64!:443"_s << false;
    QTest::newRow("ssr of other Base64") << u"ssr://"_s + base64("h.example:8388") << false;
    QTest::newRow("tg proxy") << u"tg://proxy?server=h&port=1"_s << false;
    QTest::newRow("plain text") << u"hello vless"_s << false;
    QTest::newRow("separator first") << u"://vless"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("json with outbound") << u"\n {\"outbounds\":[{\"protocol\":\"vless\"}]}"_s << true;
    // Recognition does not need a proxy outbound: a lone freedom entry is enough, although parse()
    // has no server to report from it.
    QTest::newRow("json with only freedom") << u"{\"outbounds\":[{\"protocol\":\"freedom\"}]}"_s << true;
    QTest::newRow("json without outbounds") << u"{}"_s << false;
    QTest::newRow("json with empty outbounds") << u"{\"outbounds\":[]}"_s << false;
    QTest::newRow("broken json") << u"{\"outbounds\":"_s << false;
    QTest::newRow("json array") << u"[{\"protocol\":\"vless\"}]"_s << false;
}

void TestV2rayLink::tryParse() {
    QFETCH(QString, text);
    QFETCH(bool, isLink);
    const std::optional<V2rayLink> link = V2rayLink::tryParse(text);
    QCOMPARE(link.has_value(), isLink);
    // Both entry points must give the same answer, and an accepted link must equal what parse()
    // returns, so a caller may use either route.
    QCOMPARE(V2rayLink::isV2rayLink(text), isLink);
    if (link)
        QCOMPARE(*link, V2rayLink::parse(text));
}

void TestV2rayLink::textHelpers() {
    // Maps a missing scheme to a visible word, so that it cannot be confused with an empty one.
    auto scheme = [](const QString &text) { return V2rayLink::schemeOf(text).value_or(u"<none>"_s); };
    QCOMPARE(scheme(u"VLESS://x"_s), u"vless"_s);
    QCOMPARE(scheme(u" Vmess ://x"_s), u"vmess"_s);
    QCOMPARE(scheme(u"a://b://c"_s), u"a"_s);
    // schemeOf() reports no scheme here, whereas parse() stores an empty string for the same text.
    // neverFails() relies on that pairing.
    QCOMPARE(scheme(u"://x"_s), u"<none>"_s);
    QCOMPARE(scheme(u"vless:/x"_s), u"<none>"_s);

    // The check looks at the first non-blank character and nothing more, so broken JSON also
    // passes and is dealt with later by parse().
    QVERIFY(V2rayLink::looksLikeJson(u" \n\t{"_s));
    QVERIFY(!V2rayLink::looksLikeJson(u"x{"_s));
    QVERIFY(!V2rayLink::looksLikeJson(u"  "_s));
}

void TestV2rayLink::fitsInQr_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");

    QTest::newRow("2500 ASCII bytes") << QString(2500, u'a') << true;
    QTest::newRow("2501 ASCII bytes") << QString(2501, u'a') << false;
    // The limit counts UTF-8 bytes, not characters: U+0645 takes two bytes, so 1250 letters make
    // exactly 2500.
    QTest::newRow("1250 Persian letters, 2500 bytes") << QString(1250, QChar(0x0645)) << true;
    QTest::newRow("1300 Persian letters, 2600 bytes") << QString(1300, QChar(0x0645)) << false;
    // One half of a flag is a surrogate pair, two QChars, but four bytes in UTF-8: 625 × 4 = 2500.
    QTest::newRow("625 flags halves, 2500 bytes") << u"🇩"_s.repeated(625) << true;
    QTest::newRow("626 flag halves, 2504 bytes") << u"🇩"_s.repeated(626) << false;
    QTest::newRow("833 CJK + 1 ASCII, 2500 bytes") << QString(833, QChar(0x4E2D)) + u'a' << true;
    QTest::newRow("834 CJK, 2502 bytes") << QString(834, QChar(0x4E2D)) << false;
    QTest::newRow("empty") << QString() << true;
}

void TestV2rayLink::fitsInQr() {
    QFETCH(QString, text);
    QFETCH(bool, fits);
    QCOMPARE(V2rayLink::fitsInQr(text), fits);
    // Counts the bytes independently, so a row with a wrong expectation fails here instead of
    // passing along with a wrong limit.
    QCOMPARE(text.toUtf8().size() <= 2500, fits);
}

// Random and damaged inputs: the parser must return a link for every one, and the link must
// keep the invariants that callers rely on.
void TestV2rayLink::neverFails() {
    const QStringList seeds = {
        u"vless://uuid@1.2.3.4:443?type=ws&security=tls&path=%2Fws#My%20Node"_s,
        u"trojan://p%40ss@[2001:db8::1]:8443?sni=a.b#T+1"_s,
        vmess(kVmessJson),
        vmess(kVmessUnsafeJson, true, false, u"frag"_s),
        u"ss://YWVzLTI1Ni1nY206cGFzcw@1.2.3.4:8388/?plugin=obfs-local%3Bobfs%3Dhttp#Name"_s,
        ss("aes-256-gcm:p@ss@5.6.7.8:8388", u"#Legacy"_s),
        ssr(kSsrPersian),
        u"hy2://pw@h.example:443?sni=x#🇩🇪 Fast"_s,
        u"tuic://uuid:pw@[::1]:443?congestion_control=bbr"_s,
        uR"({"remarks":"R","outbounds":[{"protocol":"freedom","tag":"direct"},{"protocol":"vless","tag":"proxy",
            "settings":{"vnext":[{"address":"v","port":443}]},"streamSettings":{"network":"ws","security":"tls"}}]})"_s,
        uR"({"outbounds":[{"protocol":"wireguard","settings":{"peers":[{"endpoint":"[::1]:51820"}]}}]})"_s,
    };
    // Characters are drawn by QChar, and the flag half at the end takes two of them, so noise can
    // contain either surrogate alone.
    const QString alphabet = u"%+#?&=@:/[]{}\",-_ aZ09.é\u200c🇩"_s;
    // The fixed seed makes a failure repeatable. Adding a seed link or another random call shifts
    // the later draws and so changes the inputs that follow.
    QRandomGenerator rng(20240611);
    auto randomChar = [&] { return alphabet.at(rng.bounded(int(alphabet.size()))); };

    for (int i = 0; i < 6000; ++i) {
        QString text = seeds.at(rng.bounded(int(seeds.size())));
        const int mutations = 1 + int(rng.bounded(4));
        // Truncation or removal can empty the text. The loop must then stop, because no valid
        // position is left to draw and text.at(at) would be out of range.
        for (int m = 0; m < mutations && !text.isEmpty(); ++m) {
            const int at = int(rng.bounded(int(text.size())));
            switch (rng.bounded(7)) {
            case 0: // truncate
                text.truncate(at);
                break;
            case 1: // flip a byte's worth of bits
                // The shift picks one of the low eight bits: with bit 5, 'a' (0x61) turns into 'A'
                // (0x41).
                text[at] = QChar(char16_t(text.at(at).unicode() ^ (1u << rng.bounded(8))));
                break;
            case 2: // a stray or half escape
                text.insert(at, rng.bounded(2) ? u"%"_s : u"%e"_s);
                break;
            case 3: // broken Base64 inside the payload
                // The exclamation mark belongs to neither Base64 alphabet, and padding is invalid
                // in the middle of a payload.
                text.insert(at, u"!=="_s);
                break;
            case 4:
                text.insert(at, randomChar());
                break;
            case 5: // a lone half of a surrogate pair
                // The sum runs from 0xD800 to 0xDFFF, so it may be a high or a low surrogate.
                text.insert(at, QChar(char16_t(0xD800 + rng.bounded(0x800))));
                break;
            case 6:
                // Asks for one to eight characters; remove() stops at the end of the text if fewer
                // are left.
                text.remove(at, 1 + int(rng.bounded(8)));
                break;
            }
        }
        // Every tenth round throws the mutated link away and uses 0 to 39 random characters, so
        // empty text is tried as well.
        if (i % 10 == 0) { // pure noise
            text.clear();
            for (int n = int(rng.bounded(40)); n > 0; --n)
                text += randomChar();
        }

        const V2rayLink link = V2rayLink::parse(text);
        // A JSON link takes its scheme from the outbound protocol, so it cannot be compared with
        // schemeOf(); there the text must at least start with a brace.
        if (!link.isJson)
            QCOMPARE(link.scheme, V2rayLink::schemeOf(text).value_or(QString()));
        else
            QVERIFY2(V2rayLink::looksLikeJson(text), qPrintable(text));
        QVERIFY(link.historyLabel().startsWith(link.badgeLabel()));
        // The host part is at most 22 characters and the colon adds one, hence 23. The port is not
        // shortened, so its full length is added.
        QVERIFY(link.shortEndpoint().size() <= 23 + link.port.size());
        const std::optional<V2rayLink> tried = V2rayLink::tryParse(text);
        if (tried)
            QCOMPARE(*tried, link);
        // The results of these three calls are not compared: the point is that they return for
        // damaged text, lone surrogates included.
        V2rayLink::fitsInQr(text);
        link.isUdp();
        V2rayCountry::detect(text, link.name);
    }
}

// Generates a main() without an application object, so tests added here cannot rely on an event
// loop or application settings.
QTEST_APPLESS_MAIN(TestV2rayLink)
#include "tst_v2ray_link.moc"

/*
 * Turns a profile's text into a V2rayLink and builds the labels shown for it. Text that begins
 * with "{" goes to parseJson; other text is dispatched on its scheme to the vmess, ss or ssr
 * reader or to the common URI reader. Those readers fill in default transport and security, and
 * shownSafely then strips reordering controls from host and name. parse falls back to a partly
 * filled link where tryParse answers none. The label methods work from the stored fields alone,
 * and lengths are cut there, not while parsing.
 */
#include "catalogue/v2ray_link.h"

#include "catalogue/display_text.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

const QString kHysteria2 = QStringLiteral("hysteria2");
const QString kJson = QStringLiteral("json");
const QString kSchemeSep = QStringLiteral("://");
const QString kDot = QStringLiteral(" · ");
const QString kSsr = QStringLiteral("ssr");

// Both parts are owned copies, so they outlive the view they were cut from. An empty port means
// none was written.
struct HostPort {
    QString host;
    QString port;
};

// The query parameters the summary reads; the rest are skipped without being decoded.
struct Params {
    // An absent parameter and one without a value both end up empty, so each caller puts in its
    // own default.
    QString type;
    QString security;
    QString plugin;
};

struct UriParts {
    QString host;
    QString port;
    QString name;
    Params params;
};

// ASCII digits only: QChar's own digit test also accepts other scripts, which hexValue could not
// convert.
bool isHex(QChar q) {
    const char16_t c = q.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Needs a character that isHex accepted; anything else gives a meaningless number.
int hexValue(QChar q) {
    const char16_t c = q.unicode();
    if (c <= u'9')
        return c - u'0';
    // Setting bit 0x20 folds upper case to lower: "F" (0x46) becomes "f" (0x66), which gives 5 +
    // 10 = 15.
    return (c | 0x20) - u'a' + 10;
}

// "+" as blank, then percent-decoding as UTF-8. A malformed escape (or escapes that do not
// form UTF-8) keeps the raw text, "+" signs included.
QString decodeComponent(QStringView text) {
    const qsizetype percent = text.indexOf(u'%');
    // Without a percent sign no byte pass is needed: "a+b" simply becomes "a b".
    if (percent < 0) {
        if (!text.contains(u'+'))
            return text.trimmed().toString();
        QString spaced = text.toString();
        spaced.replace(u'+', u' ');
        return spaced.trimmed();
    }

    // Bytes are gathered first and decoded together, because one character may span several
    // escapes: "%C3%A9" is the two bytes of a single "é".
    QByteArray bytes;
    bytes.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'%') {
            // The length test must come first, since it keeps the two look-aheads inside the text.
            // One bad escape gives up the whole decoding: "a+b%zz" comes back unchanged.
            if (i + 2 >= n || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return text.trimmed().toString();
            bytes.append(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else if (c == u'+') {
            bytes.append(' ');
        } else if (c < 0x80) {
            bytes.append(char(c));
        } else {
            // A surrogate pair has to be converted in one piece; each half on its own would turn
            // into a replacement character.
            const qsizetype pair = QChar::isHighSurrogate(c) && i + 1 < n ? 2 : 1;
            bytes.append(text.mid(i, pair).toUtf8());
            i += pair - 1;
        }
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is assigned to a QString, so hasError has an answer only
    // after this line.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return text.trimmed().toString();
    return decoded.trimmed();
}

// Standard or URL-safe Base64, padding optional. Malformed UTF-8 in the payload becomes
// U+FFFD rather than a failure.
std::optional<QString> tryBase64(QStringView text) {
    QByteArray data = text.trimmed().toLatin1();
    // toLatin1 turns any non-Latin-1 character into "?", which the decoder then rejects.
    if (data.isEmpty())
        return std::nullopt;
    // Mapping the URL-safe characters to the standard ones lets one decoder read both alphabets,
    // even mixed in one text.
    for (char &c : data) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    // Restores padding that was left out: "YWI" has three characters, gets one "=" and decodes to
    // "ab".
    while (data.size() % 4 != 0)
        data.append('=');
    // Without the abort flag Qt skips illegal characters and decodes what remains, so ordinary
    // text could pass as a payload. The callers rely on the failure to choose another reading.
    auto result = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return QString::fromUtf8(result.decoded);
}

HostPort hostPort(QStringView text) {
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    // Brackets shield the colons of an IPv6 host: "[2001:db8::1]:443" gives host "2001:db8::1" and
    // port "443". Text after the bracket that does not start with a colon is dropped. Without a
    // closing bracket the last-colon rule below applies.
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close >= 0) {
            HostPort hp{text.mid(1, close - 1).toString(), {}};
            const QStringView after = text.mid(close + 1);
            if (after.startsWith(u':'))
                hp.port = after.mid(1).toString();
            return hp;
        }
    }
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon >= 0)
        return {text.left(colon).toString(), text.mid(colon + 1).toString()};
    return {text.toString(), {}};
}

// Cuts the text from the outside in: fragment, query, path, then user part. Each cut removes text
// that could hold the separators of the next, so the order matters. It never fails; a missing part
// stays empty.
UriParts splitUri(QStringView rest) {
    UriParts parts;
    // The fragment goes first because a name may itself contain "?", "/" or "@": "#a?b/c" is the
    // name "a?b/c".
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        parts.name = decodeComponent(rest.mid(hash + 1));
        rest = rest.left(hash);
    }
    QStringView query;
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        query = rest.mid(q + 1);
        rest = rest.left(q);
    }
    // The query is already gone here, so a slash inside a parameter value cannot cut the host
    // short.
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0)
        rest = rest.left(slash);
    // The last "@" counts, since the user part may hold one too: "p@ss@host:1" leaves "host:1".
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0)
        rest = rest.mid(at + 1);
    HostPort hp = hostPort(rest);
    parts.host = std::move(hp.host);
    parts.port = std::move(hp.port);

    for (QStringView piece : query.tokenize(u'&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf(u'=');
        const QStringView rawKey = eq < 0 ? piece : piece.left(eq);
        // Keys pass through the same decoding as values ("%74ype" is "type").
        const QString decodedKey =
            rawKey.contains(u'%') || rawKey.contains(u'+') ? decodeComponent(rawKey) : QString();
        // A null decodedKey marks a key without escapes, which is then compared in place with no
        // copy.
        const QStringView key = decodedKey.isNull() ? rawKey.trimmed() : QStringView(decodedKey);
        QString *target = nullptr;
        if (key == u"type")
            target = &parts.params.type;
        else if (key == u"security")
            target = &parts.params.security;
        else if (key == u"plugin")
            target = &parts.params.plugin;
        // A key without "=" stores an empty text, so "type=ws&type" ends with no type and
        // parseUriLike falls back to tcp.
        if (target) // a key that occurs again replaces the earlier value
            *target = eq < 0 ? QString() : decodeComponent(piece.mid(eq + 1));
    }
    return parts;
}

// The text a JSON value reads as: absent or null is empty, numbers without a needless ".0".
QString textForm(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().trimmed();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below 9.0e15 a double holds whole numbers exactly and the cast cannot overflow, so a
        // port stored as 443.0 reads "443". The finite test keeps infinity out of the cast.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        // A value of an unexpected kind stays visible as compact JSON, for example "[1,2]",
        // instead of vanishing.
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined land here. A missing key reads as undefined, so callers can look up keys
    // without testing for them first.
    default:
        return {};
    }
}

// Stands for a configuration from which no outbound was chosen. The "json" scheme together with
// isJson is the pair that typeLabel and badgeLabel test for.
V2rayLink emptyJsonLink(const QString &name = {}) {
    V2rayLink link;
    link.scheme = kJson;
    link.isJson = true;
    link.name = name;
    return link;
}

// Reads the form whose payload is a Base64 JSON object. None tells parseTrimmed to read the text
// as an ordinary URI instead.
std::optional<V2rayLink> parseVmess(QStringView rest) {
    const qsizetype hash = rest.indexOf(u'#');
    // "#" is not a Base64 character, so a fragment left on would make the strict decoder reject
    // the whole payload.
    const std::optional<QString> payload = tryBase64(hash >= 0 ? rest.left(hash) : rest);
    if (!payload)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();

    V2rayLink link;
    link.scheme = QStringLiteral("vmess");
    link.host = textForm(o.value(QLatin1String("add")));
    link.port = textForm(o.value(QLatin1String("port")));
    link.type = textForm(o.value(QLatin1String("net"))).toLower();
    if (link.type.isEmpty())
        link.type = QStringLiteral("tcp");
    // Any value other than "tls", in whatever letter case, counts as none.
    link.security = textForm(o.value(QLatin1String("tls"))).toLower() == QLatin1String("tls")
                        ? QStringLiteral("tls")
                        : QStringLiteral("none");
    link.name = textForm(o.value(QLatin1String("ps")));
    // The name inside the payload wins; the fragment only fills in when that one is empty.
    if (link.name.isEmpty() && hash >= 0)
        link.name = decodeComponent(rest.mid(hash + 1));
    return link;
}

// Serves the schemes without a reader of their own and is the fallback when a vmess or ssr payload
// does not decode. It accepts any text.
V2rayLink parseUriLike(const QString &scheme, QStringView rest) {
    UriParts parts = splitUri(rest);
    V2rayLink link;
    link.scheme = scheme;
    link.host = std::move(parts.host);
    link.port = std::move(parts.port);
    link.name = std::move(parts.name);
    link.type = parts.params.type.toLower();
    if (link.type.isEmpty())
        link.type = QStringLiteral("tcp");
    link.security = parts.params.security.toLower();
    // Trojan runs over TLS unless told otherwise, so only a missing parameter becomes "tls"; an
    // explicit "none" is kept.
    if (link.security.isEmpty())
        link.security = scheme == QLatin1String("trojan") ? QStringLiteral("tls") : QStringLiteral("none");
    return link;
}

V2rayLink parseShadowsocks(QStringView rest) {
    UriParts parts = splitUri(rest);
    V2rayLink link;
    link.scheme = QStringLiteral("ss");
    link.host = std::move(parts.host);
    link.port = std::move(parts.port);
    link.name = std::move(parts.name);
    // In the legacy form the host and port are hidden inside the Base64, so splitUri finds no
    // port, and that is the sign to decode. The name has already been taken from the fragment.
    if (link.host.isEmpty() || link.port.isEmpty()) {
        // Legacy form: method:password@host:port, all Base64.
        QStringView blob = rest;
        for (char16_t stop : {u'#', u'?', u'/'}) {
            if (const qsizetype i = blob.indexOf(stop); i >= 0)
                blob = blob.left(i);
        }
        if (const std::optional<QString> decoded = tryBase64(blob)) {
            if (const qsizetype at = decoded->lastIndexOf(u'@'); at >= 0) {
                HostPort hp = hostPort(QStringView(*decoded).mid(at + 1));
                link.host = std::move(hp.host);
                link.port = std::move(hp.port);
            }
        }
    }
    // "obfs-local;obfs=http" names the plugin before its options.
    QString plugin = std::move(parts.params.plugin);
    // For this scheme the plugin stands in for the transport, so the example above gives the type
    // "obfs-local". The query's own type and security are not used.
    if (const qsizetype semi = plugin.indexOf(u';'); semi >= 0)
        plugin.truncate(semi);
    link.type = plugin.trimmed().toLower();
    if (link.type.isEmpty())
        link.type = QStringLiteral("tcp");
    link.security = QStringLiteral("none");
    return link;
}

// ShadowsocksR: the whole rest is Base64 (URL-safe or standard, padding optional) of
// host:port:protocol:method:obfs:Base64(password)/?obfsparam=…&remarks=Base64(name)&group=….
// None when the rest does not decode to that form.
std::optional<V2rayLink> parseSsr(QStringView rest) {
    const std::optional<QString> decoded = tryBase64(rest);
    if (!decoded)
        return std::nullopt;
    // body, query, host and port are views into decoded, which must stay alive and unchanged until
    // the link has its copies.
    QStringView body(*decoded);
    QStringView query;
    // Neither the host, the port nor Base64 ever holds "?", so it starts the parameters.
    if (const qsizetype q = body.indexOf(u'?'); q >= 0) {
        query = body.mid(q + 1);
        body = body.left(q);
    }
    // Counted from the right, because a bare IPv6 host holds colons of its own: the port is
    // the fifth field from the end and the host everything before it.
    qsizetype colons[5] = {};
    // colons[0] is the rightmost colon. In "2001:db8::1:443:origin:plain:plain:cHc=" the fifth one
    // found, colons[4], stands before "443" and colons[3] after it.
    int found = 0;
    for (qsizetype i = body.size() - 1; i >= 0 && found < 5; --i) {
        if (body[i] == u':')
            colons[found++] = i;
    }
    if (found < 5)
        return std::nullopt;
    const QStringView port = body.mid(colons[4] + 1, colons[3] - colons[4] - 1);
    QStringView host = body.left(colons[4]).trimmed();
    // Hosts are stored without brackets, as hostPort does; shortEndpoint puts them back for
    // display.
    if (host.size() >= 2 && host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    // tryParse accepts an ssr link on the strength of this form alone, so Base64 that decodes to
    // unrelated text has to be turned down here.
    const bool numericPort =
        !port.isEmpty() && port.size() <= 5 &&
        std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (host.isEmpty() || !numericPort)
        return std::nullopt;

    V2rayLink link;
    link.scheme = kSsr;
    link.host = host.toString();
    link.port = port.toString();
    // The protocol, method and obfs fields only help to locate the port; the summary does not
    // carry them.
    link.type = QStringLiteral("tcp");
    link.security = QStringLiteral("none");
    for (QStringView piece : query.tokenize(u'&')) {
        const qsizetype eq = piece.indexOf(u'=');
        // Keys are compared as written here, without the decoding that splitUri applies.
        if (eq < 0 || piece.left(eq) != u"remarks")
            continue;
        const QStringView value = piece.mid(eq + 1);
        // A remark that is not Base64 is shown as written rather than lost.
        const std::optional<QString> remark = tryBase64(value);
        link.name = remark ? remark->trimmed() : decodeComponent(value);
    }
    return link;
}

// These outbounds send traffic out directly, drop it or handle it internally, so they name no
// proxy server. An outbound without a protocol is left out as well. Expects the lower-case text
// that protocolOf returns.
bool isIgnoredProtocol(const QString &protocol) {
    return protocol.isEmpty() || protocol == QLatin1String("freedom") ||
           protocol == QLatin1String("blackhole") || protocol == QLatin1String("dns") ||
           protocol == QLatin1String("loopback");
}

// Such tags state an outbound's role and say nothing about the profile, so they do not serve as
// its name.
bool isGenericTag(const QString &lowerTag) {
    static const QStringList generic = {QStringLiteral("proxy"),    QStringLiteral("direct"),
                                        QStringLiteral("block"),    QStringLiteral("out"),
                                        QStringLiteral("outbound"), QStringLiteral("default")};
    return generic.contains(lowerTag);
}

QString protocolOf(const QJsonObject &outbound) {
    return textForm(outbound.value(QLatin1String("protocol"))).toLower();
}

// The first element of `array` when it is a non-empty array whose first element is an object.
std::optional<QJsonObject> firstObject(const QJsonValue &array) {
    // toArray gives an empty array for a value of another kind, so a missing key needs no separate
    // test.
    const QJsonArray a = array.toArray();
    if (a.isEmpty() || !a.first().isObject())
        return std::nullopt;
    return a.first().toObject();
}

// None means the text is not a JSON object or lists no outbound object. A configuration whose
// outbounds are all ignored still yields a link, and tryParse relies on that difference.
std::optional<V2rayLink> parseJson(QStringView text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();

    // The gathering order matters, because the first kept outbound is chosen when none is tagged
    // "proxy".
    QList<QJsonObject> candidates;
    for (const QJsonValue &v : root.value(QLatin1String("outbounds")).toArray())
        if (v.isObject())
            candidates.append(v.toObject());
    if (const QJsonValue single = root.value(QLatin1String("outbound")); single.isObject())
        candidates.append(single.toObject());
    for (const QJsonValue &v : root.value(QLatin1String("outboundDetour")).toArray())
        if (v.isObject())
            candidates.append(v.toObject());
    if (candidates.isEmpty())
        return std::nullopt;

    QList<QJsonObject> kept;
    for (const QJsonObject &o : std::as_const(candidates))
        if (!isIgnoredProtocol(protocolOf(o)))
            kept.append(o);

    QString name;
    // The first key with a non-empty value wins, in this order.
    for (const char *key : {"remarks", "remark", "ps", "name"}) {
        name = textForm(root.value(QLatin1String(key)));
        if (!name.isEmpty())
            break;
    }
    if (kept.isEmpty())
        return emptyJsonLink(name);

    // The "proxy" tag outranks position: with a first outbound tagged "a" and a second tagged
    // "proxy", the second is chosen. The match is case-sensitive, unlike the one in isGenericTag.
    QJsonObject chosen = kept.first();
    for (const QJsonObject &o : std::as_const(kept)) {
        if (textForm(o.value(QLatin1String("tag"))) == QLatin1String("proxy")) {
            chosen = o;
            break;
        }
    }
    if (name.isEmpty()) {
        const QString tag = textForm(chosen.value(QLatin1String("tag")));
        if (!isGenericTag(tag.toLower()))
            name = tag;
    }

    V2rayLink link;
    link.isJson = true;
    link.name = name;

    // A missing or mistyped object becomes an empty one, so the lookups below simply find nothing.
    const QJsonObject settings = chosen.value(QLatin1String("settings")).toObject();
    // The server is looked for in vnext, then servers, then settings itself, then the first peer.
    // If none has it, host and port stay empty.
    std::optional<QJsonObject> server = firstObject(settings.value(QLatin1String("vnext")));
    if (!server)
        server = firstObject(settings.value(QLatin1String("servers")));
    if (!server) {
        // A list-valued address is a WireGuard interface's own addresses, not a server:
        // such outbounds name their server in peers[0].endpoint.
        const QJsonValue address = settings.value(QLatin1String("address"));
        if (!address.isUndefined() && !address.isNull() && !address.isArray())
            server = settings;
    }
    if (server) {
        link.host = textForm(server->value(QLatin1String("address")));
        link.port = textForm(server->value(QLatin1String("port")));
    } else if (const std::optional<QJsonObject> peer = firstObject(settings.value(QLatin1String("peers")))) {
        // The temporary text lives until the end of this statement and hostPort returns copies, so
        // no view outlives its text.
        HostPort hp = hostPort(textForm(peer->value(QLatin1String("endpoint"))));
        link.host = std::move(hp.host);
        link.port = std::move(hp.port);
    }

    // Renamed to the schemes share links use, so that labels and isUdp treat both sources alike.
    QString protocol = protocolOf(chosen);
    if (protocol == QLatin1String("shadowsocks"))
        protocol = QStringLiteral("ss");
    else if (protocol == QLatin1String("hysteria"))
        protocol = kHysteria2;
    link.scheme = protocol;

    const QJsonObject stream = chosen.value(QLatin1String("streamSettings")).toObject();
    link.type = textForm(stream.value(QLatin1String("network"))).toLower();
    link.security = textForm(stream.value(QLatin1String("security"))).toLower();
    // These protocols fix their own transport and encryption, so whatever streamSettings holds is
    // overridden.
    if (protocol == kHysteria2 || protocol == QLatin1String("tuic")) {
        link.type = QStringLiteral("quic");
        link.security = QStringLiteral("tls");
    } else if (protocol == QLatin1String("wireguard")) {
        link.type = QStringLiteral("udp");
        link.security = QStringLiteral("none");
    } else {
        if (link.type.isEmpty())
            link.type = QStringLiteral("tcp");
        if (link.security.isEmpty())
            link.security = QStringLiteral("none");
    }
    return link;
}

// Expects trimmed text and turns none away: where a reader gives up, a looser reading or a nearly
// empty link takes its place.
V2rayLink parseTrimmed(const QString &text) {
    if (V2rayLink::looksLikeJson(text)) {
        std::optional<V2rayLink> json = parseJson(text);
        return json ? *std::move(json) : emptyJsonLink();
    }
    // Text without a scheme, or with "://" at the very start, gets an empty scheme and goes on to
    // parseUriLike.
    const QString scheme = V2rayLink::schemeOf(text).value_or(QString());
    try {
        // A text without "://" has no scheme; it is read as a bare host:port.
        const qsizetype sep = text.indexOf(kSchemeSep);
        const QStringView rest =
            sep >= 0 ? QStringView(text).mid(sep + kSchemeSep.size()) : QStringView(text);

        if (scheme == QLatin1String("vmess")) {
            std::optional<V2rayLink> vmess = parseVmess(rest);
            return vmess ? *std::move(vmess) : parseUriLike(scheme, rest);
        }
        if (scheme == QLatin1String("ss"))
            return parseShadowsocks(rest);
        if (scheme == kSsr) {
            std::optional<V2rayLink> ssr = parseSsr(rest);
            return ssr ? *std::move(ssr) : parseUriLike(scheme, rest);
        }
        if (scheme == kHysteria2 || scheme == QLatin1String("hy2") || scheme == QLatin1String("tuic")) {
            V2rayLink link = parseUriLike(scheme, rest);
            // Set after parsing so that the query's type and security cannot replace them.
            link.type = QStringLiteral("quic");
            link.security = QStringLiteral("tls");
            return link;
        }
        return parseUriLike(scheme, rest);
    } catch (...) {
        // The scheme was read before the failure, so at least the protocol can still be shown.
        V2rayLink link;
        link.scheme = scheme;
        return link;
    }
}

} // namespace

// tryParse accepts these schemes without checking the rest, and typeLabel shows a transport for
// them. "ssr" is absent, so tryParse wants it decoded first and typeLabel shows "SSR".
const QStringList &V2rayLink::knownSchemes() {
    static const QStringList schemes = {QStringLiteral("vmess"),
                                        QStringLiteral("vless"),
                                        QStringLiteral("trojan"),
                                        QStringLiteral("ss"),
                                        kHysteria2,
                                        QStringLiteral("hy2"),
                                        QStringLiteral("tuic")};
    return schemes;
}

namespace {

// Names and hosts are shown on cards and in the history: no reordering controls.
V2rayLink shownSafely(V2rayLink link) {
    link.host = withoutBidiControls(std::move(link.host));
    link.name = withoutBidiControls(std::move(link.name));
    return link;
}
// None passes through unchanged, so the result of an optional reader can be handed over directly.
std::optional<V2rayLink> shownSafely(std::optional<V2rayLink> link) {
    if (link)
        *link = shownSafely(std::move(*link));
    return link;
}

} // namespace

V2rayLink V2rayLink::parse(const QString &text) {
    try {
        return shownSafely(parseTrimmed(text.trimmed()));
    } catch (...) {
        // Only an allocation failure can get here; the summary of nothing is still a link.
        return V2rayLink();
    }
}

std::optional<V2rayLink> V2rayLink::tryParse(const QString &text) {
    try {
        // Calls parseJson directly, because parse would turn broken JSON into an empty link and
        // hide the failure.
        if (looksLikeJson(text))
            return shownSafely(parseJson(QStringView(text).trimmed()));
        const std::optional<QString> scheme = schemeOf(text);
        if (scheme && knownSchemes().contains(*scheme))
            return parse(text);
        // A ShadowsocksR link that decodes is a profile of the catalogue like the others; one
        // that does not says nothing reliable and stays unrecognised.
        if (scheme == kSsr) {
            const QString trimmed = text.trimmed();
            // schemeOf has already found the separator, but trimming may have moved it, so it is
            // searched for again.
            const qsizetype sep = trimmed.indexOf(kSchemeSep);
            return shownSafely(parseSsr(QStringView(trimmed).mid(sep + kSchemeSep.size())));
        }
    } catch (...) {
        // A text that fails to decode is not a link of the catalogue: the answer, not a fault.
    }
    return std::nullopt;
}

bool V2rayLink::looksLikeJson(const QString &text) {
    for (const QChar c : text) {
        if (!c.isSpace())
            return c == u'{';
    }
    return false;
}

std::optional<QString> V2rayLink::schemeOf(const QString &text) {
    const qsizetype sep = text.indexOf(kSchemeSep);
    // Covers both a missing separator (-1) and one at position 0. A part that is only blanks still
    // yields a scheme, an empty one.
    if (sep < 1)
        return std::nullopt;
    return QStringView(text).left(sep).trimmed().toString().toLower();
}

bool V2rayLink::fitsInQr(const QString &text) {
    constexpr qsizetype limit = 2500;
    // One UTF-16 unit takes at most 3 bytes in UTF-8, so up to 833 units (2499 bytes) fit without
    // counting.
    if (text.size() * 3 <= limit)
        return true;
    qsizetype bytes = 0;
    const qsizetype n = text.size();
    // Stops as soon as the limit is passed, so a huge text is not walked to its end.
    for (qsizetype i = 0; i < n && bytes <= limit; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n &&
                   QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            // Four bytes for the two units of a pair; the extra step skips the second half, which
            // would otherwise be counted again.
            bytes += 4;
            ++i;
        } else {
            bytes += 3; // lone surrogates are written as U+FFFD
        }
    }
    return bytes <= limit;
}

namespace {

// `text` whole when it has at most `maxLength` characters, else cut to maxLength − 1 and "…".
QString cutForDisplay(QString text, qsizetype maxLength) {
    if (text.size() <= maxLength)
        return text;
    // maxLength must be at least 2, since the character before the cut is read. With 32, a text of
    // 40 keeps 31 characters and the ellipsis, or 30 if the cut would split a pair.
    qsizetype cut = maxLength - 1;
    // Never leave half of a surrogate pair before the ellipsis.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

// Labels are laid out on the cards: a link's megabyte of scheme, transport or port froze the
// window. No real one comes near these lengths.
constexpr qsizetype kMaxLabelLength = 32;
// A port of nine digits, "123456789", is shown as "1234567…".
constexpr qsizetype kMaxPortLength = 8;

} // namespace

QString V2rayLink::protocolLabel() const {
    // "hy2" needs no case of its own, because upper-casing gives the same label.
    if (scheme == kHysteria2)
        return QStringLiteral("HY2");
    return cutForDisplay(scheme.toUpper(), kMaxLabelLength);
}

QString V2rayLink::badgeLabel() const {
    // The "json" scheme is excluded, or a configuration without a chosen outbound would read "JSON
    // · JSON".
    if (isJson && scheme != kJson)
        return protocolLabel() + QStringLiteral(" · JSON");
    return protocolLabel();
}

QString V2rayLink::typeLabel() const {
    if (isJson && scheme == kJson)
        return QStringLiteral("JSON");
    // For a share link of an unlisted scheme the transport may be a mere default, so the scheme is
    // shown instead. A JSON configuration skips this test and shows its transport whatever its
    // protocol.
    if (!isJson && !knownSchemes().contains(scheme))
        return cutForDisplay(scheme.toUpper(), kMaxLabelLength);
    QString label = type.isEmpty() ? QStringLiteral("tcp") : type;
    // "none" is left out: ws with tls reads "ws + tls", while tcp with none reads just "tcp".
    if (!security.isEmpty() && security != QLatin1String("none"))
        label += QStringLiteral(" + ") + security;
    return cutForDisplay(label, kMaxLabelLength);
}

QString V2rayLink::shortEndpoint() const {
    // Without a host the port is not shown either, and historyLabel drops the whole part.
    if (host.isEmpty())
        return {};
    // A colon in the host marks IPv6, whose brackets keep its colons apart from the port's. They
    // are added before the cut and count towards the 22 characters.
    QString shown = cutForDisplay(host.contains(u':') ? u'[' + host + u']' : host, 22);
    if (!port.isEmpty())
        shown += u':' + cutForDisplay(port, kMaxPortLength);
    return shown;
}

QString V2rayLink::historyLabel() const {
    QString label = badgeLabel() + kDot + typeLabel();
    const QString endpoint = shortEndpoint();
    if (!endpoint.isEmpty())
        label += kDot + endpoint;
    return label;
}

bool V2rayLink::isUdp() const {
    return scheme == kHysteria2 || scheme == QLatin1String("hy2") || scheme == QLatin1String("tuic") ||
           scheme == QLatin1String("wireguard") || type == QLatin1String("kcp") ||
           type == QLatin1String("quic");
}

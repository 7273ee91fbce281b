#include "catalogue/proxy.h"

#include "catalogue/display_text.h"
#include "catalogue/json_read.h"
#include "catalogue/mtproto_secret.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

Proxy Proxy::fromMap(const QJsonObject &map) {
    Proxy p;
    p.id = json::requireInt(map, u"id"_s);
    // Community lists hold user submissions: a host never carries reordering controls.
    p.address = withoutBidiControls(json::requireString(map, u"address"_s));
    p.secret = json::requireString(map, u"secret"_s);
    // Any JSON type is taken by its text form; a proxy without a port cannot be used.
    const QJsonValue port = map.value(u"port"_s);
    if (port.isUndefined() || port.isNull())
        throw FormatError(u"Key \"port\" must be present"_s);
    p.port = json::textForm(port);
    p.percent = json::requireInt(map, u"percent"_s);
    json::requireString(map, u"generation"_s); // required, meaning left to the service
    const QJsonValue created = map.value(u"created_at"_s);
    if (!created.isUndefined() && !created.isNull())
        p.createdAt = parseIsoDateTime(json::textForm(created));
    return p;
}

QString Proxy::tgLink() const {
    return tgProxyLink(address, port, secret);
}

ProxyPage ProxyPage::fromArray(const QJsonArray &array) {
    ProxyPage page;
    for (const QJsonValue &item : array)
        page.items.append(Proxy::fromMap(json::requireObject(item, u"Proxy"_s)));
    return page;
}

ProxyPage ProxyPage::fromMap(const QJsonObject &map) {
    const QJsonValue items = map.value(u"items"_s);
    if (!items.isArray())
        throw FormatError(u"Key \"items\" must be an array"_s);
    json::optionalInt(map, u"page"_s);
    json::optionalInt(map, u"per_page"_s);
    json::optionalInt(map, u"total"_s);
    ProxyPage page = fromArray(items.toArray());
    page.hasMore = json::optionalBool(map, u"has_more"_s).value_or(false);
    return page;
}

namespace {

// A value inside the link's query. What a host, port or secret normally holds (letters,
// digits, - . _ ~, the colons and brackets of IPv6, base64's + / =) stays as it is, so links
// and favourites keep their text; anything that could end the value or start another
// (& # ? % blanks, controls, other scripts) is percent-encoded.
QString queryValue(const QString &value) {
    static const QByteArray kept = QByteArrayLiteral(":[]+/=@!$'()*,;");
    return QString::fromLatin1(QUrl::toPercentEncoding(value, kept));
}

} // namespace

QString tgProxyLink(const QString &address, const QString &port, const QString &secret) {
    return u"tg://proxy?server="_s + queryValue(address) + u"&port="_s + queryValue(port) + u"&secret="_s +
           queryValue(normalizeMtprotoSecret(secret));
}

std::optional<QDateTime> parseIsoDateTime(const QString &text) {
    // Anchored on the whole text: "$" alone would also match before a final newline.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        uR"(([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?(?:[zZ]|[+-]\d\d(?::?\d\d)?))?)?)"_s));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    int msec = 0;
    if (const QString fraction = m.captured(7); !fraction.isEmpty())
        msec = (fraction + u"00"_s).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8).trimmed();
    if (zone.isEmpty())
        return QDateTime(date, time); // local time
    if (zone == u"Z"_s || zone == u"z"_s)
        return QDateTime(date, time, Qt::UTC);
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    int offset = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
    if (zone.startsWith(QLatin1Char('-')))
        offset = -offset;
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

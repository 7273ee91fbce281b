#include "activity/link_label.h"

#include "catalogue/v2ray_link.h"
#include "i18n/app_translations.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

QString fallbackLabel() {
    return AppTranslations::text(QStringLiteral("activity.label.connection"));
}

QString proxyLabel(QString url) {
    // tg://proxy?… has no host for a URI parser to anchor on; give it one.
    const qsizetype at = url.indexOf(QLatin1String("tg://"));
    if (at >= 0)
        url.replace(at, 5, QStringLiteral("https://tg/"));
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return fallbackLabel();
    const QUrlQuery query(parsed);
    const QString server = query.queryItemValue(QStringLiteral("server"), QUrl::FullyDecoded);
    const QString port = query.queryItemValue(QStringLiteral("port"), QUrl::FullyDecoded);
    // An empty value names nothing, like a missing one.
    if (server.isEmpty())
        return AppTranslations::text(QStringLiteral("activity.label.mtproto"));
    if (port.isEmpty())
        return server;
    return server + QLatin1Char(':') + port;
}

} // namespace

QString labelForUrl(const QString &url) {
    if (url.startsWith(QLatin1String("tg://")) || url.contains(QLatin1String("proxy?")))
        return proxyLabel(url);

    if (const auto link = V2rayLink::tryParse(url))
        return link->historyLabel();

    const qsizetype sep = url.indexOf(QLatin1String("://"));
    const QString scheme = (sep < 0 ? url : url.left(sep)).toUpper();
    if (scheme.isEmpty() || scheme.size() > 12)
        return fallbackLabel();
    // Filled here rather than by the lookup, which would rewrite the scheme's digits (SOCKS5).
    return AppTranslations::fill(AppTranslations::text(QStringLiteral("activity.label.scheme")),
                                 {{QStringLiteral("label"), scheme}});
}

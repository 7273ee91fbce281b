#include "activity/link_label.h"

#include "catalogue/v2ray_link.h"
#include "i18n/app_translations.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kConnection = QStringLiteral("activity.label.connection");
const QString kMtproto = QStringLiteral("activity.label.mtproto");
const QString kScheme = QStringLiteral("activity.label.scheme");

// A label either as it is (a host, a parser's label) or worded by a translation key, so
// that it can be read in any language.
struct Label {
    QString text; // the label itself, or the value of @label for a worded one
    QString key;  // translation key of a worded label; empty for a literal one
};

QString wordedIn(const Label &label, const QString &code) {
    if (label.key.isEmpty())
        return label.text;
    const QString text = AppTranslations::textIn(code, label.key);
    // Filled here rather than by the lookup, which would rewrite the scheme's digits (SOCKS5).
    return label.key == kScheme ? AppTranslations::fill(text, {{QStringLiteral("label"), label.text}}) : text;
}

bool isTelegramForm(const QString &url) {
    return url.startsWith(QLatin1String("tg://")) || url.contains(QLatin1String("proxy?"));
}

Label proxyLabel(QString url) {
    // tg://proxy?… has no host for a URI parser to anchor on; give it one.
    const qsizetype at = url.indexOf(QLatin1String("tg://"));
    if (at >= 0)
        url.replace(at, 5, QStringLiteral("https://tg/"));
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid())
        return {{}, kConnection};
    const QUrlQuery query(parsed);
    const QString server = query.queryItemValue(QStringLiteral("server"), QUrl::FullyDecoded);
    const QString port = query.queryItemValue(QStringLiteral("port"), QUrl::FullyDecoded);
    // An empty value names nothing, like a missing one.
    if (server.isEmpty())
        return {{}, kMtproto};
    if (port.isEmpty())
        return {server, {}};
    return {server + QLatin1Char(':') + port, {}};
}

Label labelOf(const QString &url) {
    if (isTelegramForm(url))
        return proxyLabel(url);

    if (const auto link = V2rayLink::tryParse(url))
        return {link->historyLabel(), {}};

    const qsizetype sep = url.indexOf(QLatin1String("://"));
    const QString scheme = (sep < 0 ? url : url.left(sep)).toUpper();
    if (scheme.isEmpty() || scheme.size() > 12)
        return {{}, kConnection};
    return {scheme, kScheme};
}

} // namespace

QString labelForUrl(const QString &url) {
    return wordedIn(labelOf(url), AppTranslations::language());
}

QString shownLabel(const QString &storedLabel, const QString &url) {
    const Label label = labelOf(url);
    if (label.key.isEmpty())
        return storedLabel;
    for (const QString &code : AppTranslations::languageCodes()) {
        if (wordedIn(label, code) == storedLabel)
            return wordedIn(label, AppTranslations::language());
    }
    return storedLabel;
}

bool isV2rayProfile(const QString &url) {
    if (url.startsWith(QLatin1String("tg://")))
        return false;
    // The parser's own profiles first: a share link may well carry "proxy?" in a parameter.
    if (V2rayLink::isV2rayLink(url))
        return true;
    if (isTelegramForm(url))
        return false;
    const std::optional<QString> scheme = V2rayLink::schemeOf(url);
    return scheme && !scheme->isEmpty() && *scheme != QLatin1String("http") &&
           *scheme != QLatin1String("https") && *scheme != QLatin1String("tg");
}

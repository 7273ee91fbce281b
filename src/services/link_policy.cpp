#include "services/link_policy.h"

#include <QLatin1StringView>

std::optional<QUrl> LinkPolicy::openableUrl(const QString &link) {
    QUrl url(link);
    if (link.isEmpty() || !url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("tg"))
        return std::nullopt;
    // "https:foo" or "tg:" name nothing a browser or Telegram could go to.
    if (url.host().isEmpty())
        return std::nullopt;
    url.setScheme(scheme);
    return url;
}

#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Links that reach us from the catalogue service (profiles, news, promotions) are handed to
// the system only when they are web or Telegram links. Anything else — file:, javascript:, a
// path to a desktop file, a bare word — could start arbitrary local programs through the
// system's handler, so it counts as a link the system cannot open.
namespace LinkPolicy {

// The link as the URL to hand over (scheme lower-cased), or none when it may not be opened.
std::optional<QUrl> openableUrl(const QString &link);

inline bool isOpenable(const QString &link) {
    return openableUrl(link).has_value();
}

} // namespace LinkPolicy

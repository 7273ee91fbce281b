#include "services/url_openers.h"

#include "base/navigation.h"
#include "platform/platform.h"
#include "services/link_policy.h"

#include <QVariantMap>

QCoro::Task<bool> launchURL(QString url) {
    if (const auto target = LinkPolicy::openableUrl(url)) {
        if (co_await Platform::urlLauncher()->canLaunch(*target))
            co_return co_await Platform::urlLauncher()->launch(*target);
    }
    throw LaunchError(QStringLiteral("Could not launch ") + url);
}

void OpenBrowser(QObject *context, const QString &link, bool isInline) {
    Q_UNUSED(context); // the page goes onto the root navigator, whichever view asked
    if (isInline) {
        // Even without an embedded web view the page may offer to open the link; keep it to
        // links we would open anyway.
        if (LinkPolicy::isOpenable(link))
            Navigation::instance()->push(webRoute, QVariantMap{{QStringLiteral("link"), link}});
        return;
    }
    [](QString url) -> QCoro::Task<> {
        try {
            co_await launchURL(url);
        } catch (const LaunchError &) {
            // Not surfaced: a promotion whose link cannot be opened simply does nothing.
        }
    }(link);
}

/*
 * Supplies the version and the invitation text, and opens the build's outbound links, all of them
 * through openExternally.
 */
#include "controllers/app_info.h"

#include "build_settings.h"
#include "controllers/ads_service.h"
#include "platform/platform.h"
#include "services/url_openers.h"

QString AppInfo::version() {
    return BuildSettings::appVersion();
}

QString AppInfo::invitationText() {
    return QStringLiteral("🚀 I've been using Ombrel for a fast, private Telegram connection — thought "
                          "you'd like it too!\n\nGet it here:\n") +
           BuildSettings::channelUrl();
}

void AppInfo::openChannel() {
    openExternally(BuildSettings::channelUrl());
}

void AppInfo::openPrivacyPolicy() {
    openExternally(BuildSettings::privacyUrl());
}

void AppInfo::openTelegramHelp() {
    openExternally(BuildSettings::telegramFaqUrl());
}

void AppInfo::openExternally(const QString &link) {
    // A link that is empty or only spaces ends here, so the methods above do nothing when theirs
    // is blank.
    if (link.trimmed().isEmpty())
        return;
    OpenBrowser(nullptr, link, false);
}

void AppInfo::shareInvitation(QObject *context) {
    // Calls _share directly because perform() would also record the invitation in the history.
    if (AdsService *ads = AdsService::to())
        ads->_share(context, invitationText());
    else
        Platform::shareTarget()->shareText(invitationText());
}

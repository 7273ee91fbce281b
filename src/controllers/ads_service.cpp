#include "controllers/ads_service.h"

#include "activity/link_label.h"
#include "activity/local_store.h"
#include "controllers/activity_controller.h"
#include "i18n/app_translations.h"
#include "platform/platform.h"
#include "services/link_policy.h"
#include "services/url_openers.h"

#include <QMetaMethod>
#include <QVariant>

namespace {
const QString copiedKey = QStringLiteral("card.copied");
}

AdsService::AdsService(QObject *parent) : QObject(parent) {}

QCoro::Task<AdsService *> AdsService::init() {
    co_return this;
}

QCoro::Task<AdsService *> AdsService::create() {
    auto *service = new AdsService;
    co_return co_await service->init();
}

bool AdsService::isMounted(const QObject *context) {
    if (!context)
        return false;
    const QVariant visible = context->property("visible");
    return !visible.isValid() || visible.toBool();
}

void AdsService::perform(QObject *context, const QString &kind, const QString &url) {
    _runAction(context, kind, url);
}

void AdsService::_runAction(QObject *context, const QString &kind, const QString &url) {
    if (kind == launchKind)
        _launch(context, url);
    else if (kind == copyKind)
        _copy(context, url);
    else if (kind == shareKind)
        _share(context, url);
    else if (kind == qrKind)
        _showQr(context, url);
    // Recorded before the outcome is known: a fallback, a dismissed sheet or an unknown kind
    // count as much as a success.
    record(kind, url);
}

QCoro::Task<> AdsService::_launch(QObject *context, QString url) {
    const auto target = LinkPolicy::openableUrl(url);
    return openOrCopy(context, target.value_or(QUrl()), url, true);
}

QCoro::Task<> AdsService::openOrCopy(QObject *context, QUrl target, QString fallbackText, bool telegram) {
    QPointer<QObject> view(context);
    QPointer<AdsService> self(this);
    if (target.isValid()) {
        // The launcher may be replaced while we wait, so ask the holder each time.
        if (co_await Platform::urlLauncher()->canLaunch(target)) {
            // A handler that then refuses the link leaves the user where a missing one
            // would, so they get the same way out.
            if (co_await Platform::urlLauncher()->launch(target))
                co_return;
        }
    }
    Platform::clipboard()->setText(fallbackText);
    if (!self)
        co_return;
    if (telegram)
        self->_telegramNotFoundDialog(view, fallbackText);
    else if (isMounted(view))
        Q_EMIT self->snackBarRequested(view, copiedKey);
}

QCoro::Task<> AdsService::_copy(QObject *context, QString text) {
    QPointer<QObject> view(context);
    Platform::clipboard()->setText(text);
    if (isMounted(view))
        Q_EMIT snackBarRequested(view, copiedKey);
    co_return;
}

void AdsService::_share(QObject *context, const QString &url) {
    // Linux desktops have no share sheet of their own; the QML layer shows ours when it
    // listens. Without it (headless use) the platform's facility takes the text.
    if (isMounted(context) && isSignalConnected(QMetaMethod::fromSignal(&AdsService::shareRequested)))
        Q_EMIT shareRequested(context, url);
    else
        Platform::shareTarget()->shareText(url);
}

void AdsService::_showQr(QObject *context, const QString &url) {
    if (isMounted(context))
        Q_EMIT qrRequested(context, url);
}

void AdsService::_telegramNotFoundDialog(QObject *context, const QString &url) {
    if (isMounted(context))
        Q_EMIT dialogRequested(context, telegramNotFoundDialog, url);
}

void AdsService::shareVia(QObject *context, const QString &channel, const QString &text) {
    if (channel == copyChannel)
        _copy(context, text);
    else if (channel == telegramChannel)
        openOrCopy(context, telegramShareUrl(text), text, true);
    else if (channel == emailChannel)
        openOrCopy(context, mailShareUrl(text), text, false);
}

QString AdsService::telegramNotFoundBody(const QString &url) {
    return AppTranslations::text(QStringLiteral("card.tgNotFound.body")) + QStringLiteral("\n\n") + url;
}

QUrl AdsService::telegramShareUrl(const QString &text) {
    return QUrl::fromEncoded("tg://msg_url?url=" + QUrl::toPercentEncoding(text), QUrl::StrictMode);
}

QUrl AdsService::mailShareUrl(const QString &text) {
    return QUrl::fromEncoded("mailto:?body=" + QUrl::toPercentEncoding(text), QUrl::StrictMode);
}

void AdsService::OpenBrowser(QObject *context, const QString &link, bool isInline) {
    ::OpenBrowser(context, link, isInline);
}

void AdsService::record(const QString &kind, const QString &url) {
    // Not awaited: a failed history write is not the user's concern.
    if (ServiceLocator::isRegistered<ActivityController>()) {
        ActivityController::to()->record(kind, url);
        return;
    }
    LocalStore::instance().addHistory({labelForUrl(url), url, kind, ActivityEntry::nowMicros()});
}

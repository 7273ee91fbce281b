#pragma once

#include "base/service_locator.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

// Performs what the profile buttons ask — open in Telegram, copy, share, show as QR — and
// records each request in the activity history. It draws nothing itself: what the user must
// see (snack bar, dialog, QR code, share sheet) is requested through signals that carry the
// view that asked, so the QML layer shows it above that view. A view that is gone (or hidden)
// by the time an asynchronous step finishes gets nothing.
class AdsService : public QObject {
    Q_OBJECT
public:
    // Action kinds; also what the history stores.
    static inline const QString launchKind = QStringLiteral("launch");
    static inline const QString copyKind = QStringLiteral("copy");
    static inline const QString shareKind = QStringLiteral("share");
    static inline const QString qrKind = QStringLiteral("qr");

    // Dialog kinds carried by dialogRequested.
    static inline const QString telegramNotFoundDialog = QStringLiteral("telegramNotFound");

    // Share-sheet channels for shareVia.
    static inline const QString copyChannel = QStringLiteral("copy");
    static inline const QString telegramChannel = QStringLiteral("telegram");
    static inline const QString emailChannel = QStringLiteral("email");

    explicit AdsService(QObject *parent = nullptr);

    static AdsService *to() { return ServiceLocator::find<AdsService>(); }
    // Completes at once with this service; the registration waits for it.
    QCoro::Task<AdsService *> init();
    // Factory for the asynchronous registration: ServiceLocator::putAsync<AdsService>(&AdsService::create).
    static QCoro::Task<AdsService *> create();

    // Starts the action for `kind` and records it; returns at once.
    Q_INVOKABLE void perform(QObject *context, const QString &kind, const QString &url);

    // The share sheet's choices for `text`: "copy" (clipboard + snack bar), "telegram" (a
    // Telegram share link; clipboard + Telegram-not-found dialog without Telegram) or "email"
    // (a mail draft; clipboard + snack bar without a mail program). Not recorded again.
    Q_INVOKABLE void shareVia(QObject *context, const QString &channel, const QString &text);

    // For promotions and messages: see url_openers.h.
    Q_INVOKABLE void OpenBrowser(QObject *context, const QString &link, bool isInline);

    // Body of the Telegram-not-found dialog in the current language: the explanation, a blank
    // line, then the link.
    Q_INVOKABLE static QString telegramNotFoundBody(const QString &url);

    // Links the share sheet opens.
    static QUrl telegramShareUrl(const QString &text);
    static QUrl mailShareUrl(const QString &text);

    // A view is still mounted while it exists and, when it has a "visible" property, that
    // property is true.
    static bool isMounted(const QObject *context);

    void _runAction(QObject *context, const QString &kind, const QString &url);
    QCoro::Task<> _launch(QObject *context, QString url);
    QCoro::Task<> _copy(QObject *context, QString text);
    void _share(QObject *context, const QString &url);
    void _showQr(QObject *context, const QString &url);
    void _telegramNotFoundDialog(QObject *context, const QString &url);

Q_SIGNALS:
    // Show a snack bar with the translation of `key` ("card.copied").
    void snackBarRequested(QObject *context, const QString &key);
    // Show the modal dialog `kind` (telegramNotFoundDialog) about `url`.
    void dialogRequested(QObject *context, const QString &kind, const QString &url);
    // Show the QR dialog for `url` (drawn from QrMatrix::encode(url)).
    void qrRequested(QObject *context, const QString &url);
    // Show the share sheet for `text`; its choices call shareVia.
    void shareRequested(QObject *context, const QString &text);

private:
    // Opens `target` when the system can; otherwise copies `fallbackText` and tells the view:
    // with the Telegram-not-found dialog when `telegram`, else with the "copied" snack bar.
    QCoro::Task<> openOrCopy(QObject *context, QUrl target, QString fallbackText, bool telegram);
    static void record(const QString &kind, const QString &url);
};

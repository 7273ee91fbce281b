#pragma once

#include "base/service_locator.h"
#include "client/ads.h"
#include "controllers/keyed_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <optional>

// The "home" promotions as carousel slides, in the order the service sent them.
class PromotionListModel : public OMBREL_KEYED_LIST_MODEL(Ads, PromotionListModel) {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ImageRole,       // the image address when it is a web address, else ""
        DescriptionRole, // `des` without surrounding white space
        HasDescriptionRole,
        LinkRole,
        IsInlineRole,
    };
    Q_ENUM(Role)

    using KeyedListModelOf::KeyedListModelOf;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setItems(const QList<Ads> &items) { assign(items); }

    qint64 keyOf(const Ads &ad) const { return ad.id; }
    QList<int> changedRoles(const Ads &a, const Ads &b) const;
};

// Promotions the service sent at start (Static::ads): the "home" ones as a carousel, the
// "popup" ones as in-app notices shown once per installation, and the report to the service
// each time the user opens one.
class Promotions : public QObject {
    Q_OBJECT
    Q_PROPERTY(PromotionListModel *home READ homeModel CONSTANT)
    Q_PROPERTY(bool hasHome READ hasHome NOTIFY hasHomeChanged)
public:
    // Reports an opened promotion to the service; replaceable for tests.
    using ImpressionSender = std::function<QCoro::Task<bool>(qint64 id)>;

    explicit Promotions(QObject *parent = nullptr);

    // Registered on first use, so nothing has to wire it at start.
    static Promotions *to();

    // Start hook: takes the promotions loaded so far.
    void onInit() { refresh(); }

    // The carousel builds every slide it holds, each with its picture: a service sending
    // thousands of promotions froze the window. Later ones are left out.
    static constexpr int maxHomeSlides = 20;

    // Takes the "home" promotions of Static::ads again (it is filled during start-up).
    Q_INVOKABLE void refresh();

    PromotionListModel *homeModel() { return &m_home; }
    bool hasHome() const { return m_home.rowCount() > 0; }

    // Shows the next unseen "popup" promotion, at most one per run, while `context` is on
    // screen: noticeRequested is emitted, and once the dialog reports noticeClosed the id is
    // stored as seen. A dialog that never closes (the application quits) leaves it unseen.
    // When there is nothing to show yet the request stays with `context`: promotions that
    // arrive later (refresh) are shown then, or when `context` is next shown.
    Q_INVOKABLE void showNoticeIfAny(QObject *context);
    // The notice dialog for `id` has closed, by any means.
    Q_INVOKABLE void noticeClosed(qint64 id);
    // "Learn more" in the notice: opens its link (when it has one) and reports it, at most
    // once per display of the notice.
    Q_INVOKABLE void openNotice(QObject *context, qint64 id);
    // "Learn more" on a carousel slide: opens its link and reports it; an empty or refused
    // link opens nothing and is still reported.
    Q_INVOKABLE void openHome(QObject *context, qint64 id);

    void setImpressionSender(ImpressionSender sender) { m_sendImpression = std::move(sender); }

    // The notice dialog's fields: id, image (web address or ""), description (trimmed),
    // hasLink.
    static QVariantMap noticeFields(const Ads &ad);
    // A promotion's image address when it is an http(s) address; anything else would let the
    // service make us read local files.
    static QString imageAddress(const QString &image);

Q_SIGNALS:
    void hasHomeChanged();
    // Show InAppNoticeDialog for `ad` (noticeFields) above `context`.
    void noticeRequested(QObject *context, const QVariantMap &ad);

private Q_SLOTS:
    void tryNotice();

private:
    void watchNoticeView(QObject *view);
    void open(QObject *context, const Ads &ad);

    PromotionListModel m_home;
    ImpressionSender m_sendImpression;
    std::optional<Ads> m_notice;
    QPointer<QObject> m_noticeView; // the view waiting for a notice
    QMetaObject::Connection m_noticeViewWatch;
    bool m_noticeShown = false;  // one notice per run
    bool m_noticeOpened = false; // its link was opened (and reported)
    bool m_noticeClosed = false; // its dialog closed, so it is stored as seen
};

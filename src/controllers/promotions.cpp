/*
 * Puts the start-up promotions to two uses, carousel slides and a single notice. refresh() copies
 * the home ones from Static::ads into the model and retries a waiting notice. A notice request
 * first remembers its view; tryNotice() then runs on the request, on refresh() and on the view's
 * visibility changes until a notice can be handed to QML by signal. The dialog answers through
 * noticeClosed() and openNotice(), in either order, matched by id against the kept promotion.
 * Links of both kinds are opened and reported by open().
 */
#include "controllers/promotions.h"

#include "client/detached_task.h"
#include "client/http_connection.h"
#include "client/static.h"
#include "controllers/ads_service.h"
#include "services/in_app_notice_service.h"
#include "services/url_openers.h"

#include <QMetaMethod>
#include <QUrl>

namespace {

const QString homeType = QStringLiteral("home");

} // namespace

QVariant PromotionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Ads &ad = at(index.row());
    switch (role) {
    case IdRole:
        return ad.id;
    case ImageRole:
        // Screened on reading: the stored item keeps the address as sent, while QML receives an
        // http(s) one or an empty string.
        return Promotions::imageAddress(ad.image);
    case DescriptionRole:
        return ad.des.trimmed();
    case HasDescriptionRole:
        return !ad.des.trimmed().isEmpty();
    case LinkRole:
        return ad.link;
    case IsInlineRole:
        return ad.isInline;
    default:
        return {};
    }
}

QHash<int, QByteArray> PromotionListModel::roleNames() const {
    return {{IdRole, "adId"},
            {ImageRole, "image"},
            {DescriptionRole, "description"},
            {HasDescriptionRole, "hasDescription"},
            {LinkRole, "link"},
            {IsInlineRole, "isInline"}};
}

// Compares the raw fields, so a description that differs only in outer spaces counts as changed
// though its shown text is equal. Both description roles go together because the flag is derived
// from the text.
QList<int> PromotionListModel::changedRoles(const Ads &a, const Ads &b) const {
    QList<int> roles;
    if (a.image != b.image)
        roles << ImageRole;
    if (a.des != b.des)
        roles << DescriptionRole << HasDescriptionRole;
    if (a.link != b.link)
        roles << LinkRole;
    if (a.isInline != b.isInline)
        roles << IsInlineRole;
    return roles;
}

// The connection is looked up when a promotion is opened, not here, so building this object does
// not ask for one.
Promotions::Promotions(QObject *parent)
    : QObject(parent), m_sendImpression([](qint64 id) { return httpConnection::con()->AdsState(id); }) {}

Promotions *Promotions::to() {
    if (!ServiceLocator::isRegistered<Promotions>())
        ServiceLocator::lazyPut<Promotions>([] { return new Promotions; });
    return ServiceLocator::find<Promotions>();
}

void Promotions::refresh() {
    QList<Ads> home;
    for (const Ads &ad : Static::ads) {
        // The limit counts home promotions alone: 30 of another type ahead of them use up no
        // slide.
        if (ad.type == homeType && home.size() < maxHomeSlides)
            home << ad;
    }
    // Read before the rows change, so the signal marks a turn between empty and filled; going from
    // 3 slides to 5 sends nothing.
    const bool had = hasHome();
    m_home.setItems(home);
    if (had != hasHome())
        Q_EMIT hasHomeChanged();
    // The start-up data usually arrives after the servers tab asked for its notice.
    tryNotice();
}

QString Promotions::imageAddress(const QString &image) {
    const QUrl url(image.trimmed());
    const QString scheme = url.scheme().toLower();
    // A host is required too, so "http:picture.png" gives an empty string, as a relative path or a
    // file address does.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url.toString();
}

QVariantMap Promotions::noticeFields(const Ads &ad) {
    return {{QStringLiteral("id"), ad.id},
            {QStringLiteral("image"), imageAddress(ad.image)},
            {QStringLiteral("description"), ad.des.trimmed()},
            {QStringLiteral("hasLink"), !ad.link.trimmed().isEmpty()}};
}

void Promotions::showNoticeIfAny(QObject *context) {
    if (m_noticeShown || !context)
        return;
    watchNoticeView(context);
    tryNotice();
}

void Promotions::watchNoticeView(QObject *view) {
    // A view that asks again keeps its one connection; a second would run tryNotice() twice per
    // change.
    if (m_noticeView == view)
        return;
    disconnect(m_noticeViewWatch);
    m_noticeView = view;
    // A view hidden now (another tab on top) gets the notice when it is shown again.
    const QMetaObject *meta = view->metaObject();
    // Found by name at run time, since the view is known here only as a QObject. One without this
    // signal still waits, but is tried only on a request or refresh().
    const int changed = meta->indexOfSignal("visibleChanged()");
    if (changed >= 0)
        m_noticeViewWatch = connect(view, meta->method(changed), this,
                                    metaObject()->method(metaObject()->indexOfSlot("tryNotice()")));
}

void Promotions::tryNotice() {
    if (m_noticeShown || !m_noticeView)
        return;
    const std::optional<Ads> next = InAppNoticeService::nextUnseen();
    // Returns with the view and its connection kept, so the next trigger can try again.
    if (!next || !AdsService::isMounted(m_noticeView))
        return;
    // All state is settled before the signal, because a handler may call back into this object at
    // once. The local copy is needed since m_noticeView is cleared first.
    QObject *context = m_noticeView;
    disconnect(m_noticeViewWatch);
    m_noticeView = nullptr;
    m_noticeShown = true;
    m_notice = next;
    m_noticeOpened = false;
    m_noticeClosed = false;
    Q_EMIT noticeRequested(context, noticeFields(*next));
}

void Promotions::noticeClosed(qint64 id) {
    // Accepts one report, and only for the notice on display, so a repeated close does not store
    // the id twice.
    if (!m_notice || m_notice->id != id || m_noticeClosed)
        return;
    m_noticeClosed = true;
    // A failed write only lets the notice come back at the next start.
    runDetached(InAppNoticeService::markSeen(id), lcPromotions, "saving a seen notice");
}

void Promotions::openNotice(QObject *context, qint64 id) {
    // The dialog closes first and may already have said so; the notice stays known.
    const std::optional<Ads> ad = m_notice;
    if (!ad || ad->id != id || m_noticeOpened)
        return;
    m_noticeOpened = true;
    if (ad->link.trimmed().isEmpty())
        return;
    open(context, *ad);
}

void Promotions::openHome(QObject *context, qint64 id) {
    // An id no longer in the carousel, for example after a refresh, opens nothing and reports
    // nothing.
    for (const Ads &ad : m_home.items()) {
        if (ad.id == id) {
            open(context, ad);
            return;
        }
    }
}

// An empty sender turns the report off, while links still open.
void Promotions::open(QObject *context, const Ads &ad) {
    // OpenBrowser hands over only web and Telegram links.
    ::OpenBrowser(context, ad.link, ad.isInline);
    // The service's answer, or its failure, changes nothing for the user.
    if (m_sendImpression)
        runDetached(m_sendImpression(ad.id), lcPromotions, "reporting an opened promotion");
}

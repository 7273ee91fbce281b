/*
 * Presents the activity history and the favourite links to views as two row models. Each content
 * setter hands the new list to syncRows, which edits the member list in place with row-level
 * notifications, and data() answers from that list. Translated texts, relative times and the
 * favourite flag of a history row are not kept in the row but worked out at every read, so
 * setFavorites and retranslate have to announce those changes themselves.
 */
#include "activity/activity_models.h"

#include "activity/format.h"
#include "activity/link_label.h"
#include "catalogue/v2ray_link.h"

int HistoryListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const {
    // An index of another model, a row out of range or a valid parent ends here, so at() below is
    // only called with a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ActivityEntry &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return e.label;
    case UrlRole:
        return e.url;
    case KindRole:
        return e.kind;
    case KindLabelRole:
        return kindLabel(e.kind);
    case TimeAgoRole:
        return relativeTime(e.ts);
    case SubtitleRole:
        return kindLabel(e.kind) + QStringLiteral(" · ") + relativeTime(e.ts);
    case DateTimeRole:
        return e.dateTime();
    case FavoriteRole:
        return m_favorites.contains(e.url);
    case IsV2rayRole:
        return V2rayLink::isV2rayLink(e.url);
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const {
    return {{LabelRole, "label"},         {UrlRole, "url"},           {KindRole, "kind"},
            {KindLabelRole, "kindLabel"}, {TimeAgoRole, "timeAgo"},   {SubtitleRole, "subtitle"},
            {DateTimeRole, "dateTime"},   {FavoriteRole, "favorite"}, {IsV2rayRole, "isV2ray"}};
}

// The key holds the time in milliseconds while == compares microseconds. Entries alike but for ts
// 1500 and 1900 share a key (ts 1), so the row stays and gets dataChanged.
void HistoryListModel::setEntries(const QList<ActivityEntry> &entries) {
    // The stored text is the identity: entries equal in every stored field are
    // interchangeable.
    syncRows<ActivityEntry>(
        m_entries, entries, [](const ActivityEntry &e) { return QString::fromUtf8(e.toJson()); },
        [](const ActivityEntry &a, const ActivityEntry &b) { return a == b; });
}

void HistoryListModel::setFavorites(const QSet<QString> &favorites) {
    // The new set goes in before any signal, so a view that reads FavoriteRole in answer to
    // dataChanged already gets the new state.
    const QSet<QString> old = std::exchange(m_favorites, favorites);
    for (int row = 0; row < m_entries.size(); ++row) {
        const QString &url = m_entries.at(row).url;
        if (old.contains(url) != m_favorites.contains(url)) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, {FavoriteRole});
        }
    }
}

void HistoryListModel::retranslate() {
    // Without rows, index(0) and index(-1) would be invalid and dataChanged would have no range to
    // name.
    if (m_entries.isEmpty())
        return;
    Q_EMIT dataChanged(index(0), index(int(m_entries.size()) - 1),
                       {KindLabelRole, TimeAgoRole, SubtitleRole});
}

int FavoriteListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_urls.size());
}

QVariant FavoriteListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &url = m_urls.at(index.row());
    switch (role) {
    case UrlRole:
        return url;
    case Qt::DisplayRole:
    case LabelRole:
        return labelForUrl(url);
    case FavoriteRole:
        return true;
    case IsV2rayRole:
        return V2rayLink::isV2rayLink(url);
    default:
        return {};
    }
}

QHash<int, QByteArray> FavoriteListModel::roleNames() const {
    return {{UrlRole, "url"}, {LabelRole, "label"}, {FavoriteRole, "favorite"}, {IsV2rayRole, "isV2ray"}};
}

void FavoriteListModel::setUrls(const QStringList &urls) {
    // The url is both key and content, so rows are only removed, moved or inserted.
    syncRows<QString>(
        m_urls, urls, [](const QString &u) { return u; },
        [](const QString &a, const QString &b) { return a == b; });
}

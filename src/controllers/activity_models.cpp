/*
 * Turns history entries and favourite links into rows for QML. Labels, kind names and relative
 * times are computed at each read and not stored, so after a language switch retranslate() only
 * has to make the views read again. The history model also keeps the favourite links as a set,
 * from which it answers FavoriteRole.
 */
#include "controllers/activity_models.h"

#include "activity/format.h"
#include "activity/link_label.h"

QVariant HistoryListModel::data(const QModelIndex &index, int role) const {
    // Refuses a row outside the list or an index with a parent, so at() below gets a row that
    // exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ActivityEntry &e = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return shownLabel(e.label, e.url);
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
        return isV2rayProfile(e.url);
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const {
    return {{LabelRole, "label"},         {UrlRole, "url"},           {KindRole, "kind"},
            {KindLabelRole, "kindLabel"}, {TimeAgoRole, "timeAgo"},   {SubtitleRole, "subtitle"},
            {DateTimeRole, "dateTime"},   {FavoriteRole, "favorite"}, {IsV2rayRole, "isV2ray"}};
}

void HistoryListModel::setFavorites(const QSet<QString> &favorites) {
    // The new set is in place before any signal, because a view may read FavoriteRole while it
    // handles dataChanged. The old one serves the comparison: going from {a, b} to {b, c} reports
    // the rows of a and c, but not those of b.
    const QSet<QString> old = std::exchange(m_favorites, favorites);
    for (int row = 0; row < rowCount(); ++row) {
        const QString &url = at(row).url;
        if (old.contains(url) != m_favorites.contains(url)) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, {FavoriteRole});
        }
    }
}

void HistoryListModel::retranslate() {
    // Without rows the last index would be row -1, which is no valid range to report.
    if (rowCount() == 0)
        return;
    Q_EMIT dataChanged(index(0), index(rowCount() - 1),
                       {LabelRole, KindLabelRole, TimeAgoRole, SubtitleRole});
}

void FavoriteListModel::retranslate() {
    if (rowCount() == 0)
        return;
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {LabelRole});
}

QVariant FavoriteListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString &url = at(index.row());
    switch (role) {
    case UrlRole:
        return url;
    case Qt::DisplayRole:
    case LabelRole:
        return labelForUrl(url);
    case FavoriteRole:
        return true;
    case IsV2rayRole:
        return isV2rayProfile(url);
    default:
        return {};
    }
}

QHash<int, QByteArray> FavoriteListModel::roleNames() const {
    return {{UrlRole, "url"}, {LabelRole, "label"}, {FavoriteRole, "favorite"}, {IsV2rayRole, "isV2ray"}};
}

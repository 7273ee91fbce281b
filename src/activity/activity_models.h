#pragma once

#include "activity/keyed_list_model.h"
#include "activity/local_store.h"

#include <QSet>

// The activity history as rows, newest first.
class HistoryListModel : public KeyedListModel {
    Q_OBJECT
public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        UrlRole,
        KindRole,
        KindLabelRole, // kindLabel(kind)
        TimeAgoRole,   // relativeTime(ts), computed when the row is read
        SubtitleRole,  // kind label · time ago
        DateTimeRole,  // local QDateTime
        FavoriteRole,  // the url is among the favourites
        IsV2rayRole,   // a V2Ray profile (copied when tapped) rather than a Telegram
                       // link
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ActivityEntry> &entries() const { return m_entries; }
    void setEntries(const QList<ActivityEntry> &entries);
    // Rows whose favourite state changes get dataChanged for FavoriteRole only.
    void setFavorites(const QSet<QString> &favorites);
    // The texts in the current language (after a language switch) are read again.
    void retranslate();

private:
    QList<ActivityEntry> m_entries;
    QSet<QString> m_favorites;
};

// The favourite links as rows, in stored order (most recently added first).
class FavoriteListModel : public KeyedListModel {
    Q_OBJECT
public:
    enum Role {
        UrlRole = Qt::UserRole + 1,
        LabelRole,    // labelForUrl(url)
        FavoriteRole, // always true, so a row reads like a history row
        IsV2rayRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QStringList &urls() const { return m_urls; }
    void setUrls(const QStringList &urls);

private:
    QStringList m_urls;
};

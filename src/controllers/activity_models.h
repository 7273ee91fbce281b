#pragma once

#include "activity/local_store.h"
#include "controllers/keyed_list_model.h"

#include <QSet>

// The activity history as rows, newest first.
class HistoryListModel : public OMBREL_KEYED_LIST_MODEL(ActivityEntry, HistoryListModel) {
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
        IsV2rayRole,   // isV2rayProfile(url): copied when tapped rather than opened
    };
    Q_ENUM(Role)

    using KeyedListModelOf::KeyedListModelOf;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ActivityEntry> &entries() const { return items(); }
    void setEntries(const QList<ActivityEntry> &entries) { assign(entries); }

    // The stored text is the identity: entries equal in every stored field are interchangeable.
    QString keyOf(const ActivityEntry &e) const { return QString::fromUtf8(e.toJson()); }
    QList<int> changedRoles(const ActivityEntry &, const ActivityEntry &) const { return {}; }
    // Rows whose favourite state changes get dataChanged for FavoriteRole only.
    void setFavorites(const QSet<QString> &favorites);
    // The texts in the current language (after a language switch) are read again.
    void retranslate();

private:
    QSet<QString> m_favorites;
};

// The favourite links as rows, in stored order (most recently added first).
class FavoriteListModel : public OMBREL_KEYED_LIST_MODEL(QString, FavoriteListModel) {
    Q_OBJECT
public:
    enum Role {
        UrlRole = Qt::UserRole + 1,
        LabelRole,    // labelForUrl(url)
        FavoriteRole, // always true, so a row reads like a history row
        IsV2rayRole,
    };
    Q_ENUM(Role)

    using KeyedListModelOf::KeyedListModelOf;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QStringList &urls() const { return items(); }
    void setUrls(const QStringList &urls) { assign(urls); }
    // Labels that fall back to words ("Connection profile") are read in the current language.
    void retranslate();

    QString keyOf(const QString &url) const { return url; }
    QList<int> changedRoles(const QString &, const QString &) const { return {}; }
};

#pragma once

#include "activity/local_store.h"
#include "base/service_locator.h"
#include "controllers/activity_models.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

// The observable front of the local history and favourites. Every change goes
// to storage first and to the lists second, so the lists always show what is
// stored.
class ActivityController : public QObject {
    Q_OBJECT
    Q_PROPERTY(HistoryListModel *history READ historyModel CONSTANT)
    Q_PROPERTY(FavoriteListModel *favorites READ favoritesModel CONSTANT)
    // The favourite links; its change signal lets any heart on any screen follow.
    Q_PROPERTY(QStringList favoriteUrls READ favorites NOTIFY favoritesChanged)
public:
    explicit ActivityController(QObject *parent = nullptr);

    static ActivityController *to() { return ServiceLocator::find<ActivityController>(); }

    // Start hook: fills both lists from storage.
    void onInit();

    // Replaces both lists with what is stored (synchronous).
    Q_INVOKABLE void reload();

    Q_INVOKABLE bool isFavorite(const QString &url) const;
    QList<ActivityEntry> history() const { return m_history.entries(); }
    QStringList favorites() const { return m_favorites.urls(); }
    HistoryListModel *historyModel() { return &m_history; }
    FavoriteListModel *favoritesModel() { return &m_favorites; }

    // Each completes once storage holds the change and the list shows it.
    QCoro::Task<> record(QString kind, QString url);
    QCoro::Task<> toggleFavorite(QString url);
    QCoro::Task<> clearHistory();
    QCoro::Task<> clearFavorites();

    // The same operations for QML, which does not wait for them.
    Q_INVOKABLE void startToggleFavorite(const QString &url);
    Q_INVOKABLE void startClearHistory();
    Q_INVOKABLE void startClearFavorites();

Q_SIGNALS:
    void historyChanged();
    void favoritesChanged();

private:
    void setHistory(const QList<ActivityEntry> &entries);
    void setFavorites(const QStringList &urls);

    HistoryListModel m_history;
    FavoriteListModel m_favorites;
};

#pragma once

#include "activity/keyed_list_model.h"
#include "app/service_locator.h"
#include "client/news.h"

#include <QCoroTask>
#include <QObject>

// The service messages as rows, in the order the service sent them.
class NewsListModel : public KeyedListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        ContentRole,
        LinkRole,
        HasContentRole, // content is not empty
        HasLinkRole,    // link is not empty: the card shows "Open" and reacts to taps
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<News> &items() const { return m_items; }
    void setItems(const QList<News> &items);

private:
    QList<News> m_items;
};

// The service messages and how many of them are newer than the read mark "lastread".
class NewsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(NewsListModel *messages READ messagesModel CONSTANT)
    Q_PROPERTY(int unread READ unread NOTIFY unreadChanged)
    // A pull (reload, then mark all read) is under way.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    static inline const QString lastReadKey = QStringLiteral("lastread");

    explicit NewsController(QObject *parent = nullptr);

    static NewsController *to() { return ServiceLocator::find<NewsController>(); }

    // Start hook.
    void onInit() { seedFromStatic(); }

    // Takes the messages loaded at start (Static::news).
    Q_INVOKABLE void seedFromStatic();
    // Stores the greatest id of the list as the read mark (which may lower it) and recounts.
    QCoro::Task<> markAllRead();
    // Reloads from the service; a failed load empties the list.
    QCoro::Task<> refreshMessages();

    // For QML: mark all read without waiting, and a pull (reload, then mark all read).
    Q_INVOKABLE void startMarkAllRead() { markAllRead(); }
    Q_INVOKABLE void pull();

    QList<News> messages() const { return m_messages.items(); }
    NewsListModel *messagesModel() { return &m_messages; }
    int unread() const { return m_unread; }
    bool refreshing() const { return m_pulls > 0; }

    void _recomputeUnread();
    static qint64 _lastRead();
    qint64 _maxId() const;

Q_SIGNALS:
    void unreadChanged();
    void refreshingChanged();

private:
    QCoro::Task<> runPull();

    NewsListModel m_messages;
    int m_unread = 0;
    int m_pulls = 0;
};

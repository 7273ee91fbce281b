#pragma once

#include "base/service_locator.h"
#include "client/news.h"
#include "controllers/keyed_list_model.h"

#include <QCoroTask>
#include <QObject>

// The service messages as rows, in the order the service sent them.
class NewsListModel : public KeyedListModelOf<News, NewsListModel> {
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

    using KeyedListModelOf::KeyedListModelOf;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setItems(const QList<News> &items) { assign(items); }

    qint64 keyOf(const News &n) const { return n.id; }
    QList<int> changedRoles(const News &a, const News &b) const {
        if (a.title == b.title && a.content == b.content && a.link == b.link)
            return {};
        return {TitleRole, ContentRole, LinkRole, HasContentRole, HasLinkRole};
    }
};

// The service messages and how many of them are newer than the read mark "lastread".
class NewsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(NewsListModel *messages READ messagesModel CONSTANT)
    Q_PROPERTY(int unread READ unread NOTIFY unreadChanged)
    // A pull (reload, then mark all read) is under way.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    explicit NewsController(QObject *parent = nullptr);

    static NewsController *to() { return ServiceLocator::find<NewsController>(); }

    // Start hook.
    void onInit() { seedFromStatic(); }

    // Takes the messages loaded at start (Static::news).
    Q_INVOKABLE void seedFromStatic();
    // The boot's news arrived (often after the shell is up): takes them, and counts them
    // read at once when the Messages page is on screen.
    void takeStartupNews();
    // The Messages page is on screen (or no longer); being shown marks everything read.
    Q_INVOKABLE void setShown(bool shown);
    // Raises the read mark to the greatest id of the list and recounts. The mark never goes
    // down: an empty or failed list would otherwise make every old message unread again.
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
    bool m_shown = false;
};

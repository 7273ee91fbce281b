/*
 * Holds the message rows and derives the unread count from them and the stored read mark. Rows
 * come from Static::news at start or from a reload over the network; either way they are replaced
 * first and counted afterwards. Marking all read raises the mark and then recounts. The coroutines
 * may outlive the controller, so each keeps a QPointer to it and tests that before touching
 * members after a wait.
 */
#include "controllers/news_controller.h"

#include "client/detached_task.h"
#include "client/http_connection.h"
#include "client/static.h"
#include "platform/pref_keys.h"

#include <QPointer>

#include <algorithm>

QVariant NewsListModel::data(const QModelIndex &index, int role) const {
    // Refuses rows past the end as well as child indexes, so at() gets only a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const News &n = at(index.row());
    switch (role) {
    case IdRole:
        return QVariant::fromValue(n.id);
    case Qt::DisplayRole:
    case TitleRole:
        return n.title;
    case ContentRole:
        return n.content;
    case LinkRole:
        return n.link;
    case HasContentRole:
        return !n.content.isEmpty();
    case HasLinkRole:
        return !n.link.isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> NewsListModel::roleNames() const {
    return {{IdRole, "id"},     {TitleRole, "title"},           {ContentRole, "content"},
            {LinkRole, "link"}, {HasContentRole, "hasContent"}, {HasLinkRole, "hasLink"}};
}

NewsController::NewsController(QObject *parent) : QObject(parent) {}

void NewsController::seedFromStatic() {
    m_messages.setItems(Static::news);
    _recomputeUnread();
}

void NewsController::takeStartupNews() {
    seedFromStatic();
    // The returned task is dropped but still runs: QCoro starts it at once, and only what follows
    // its first wait comes later.
    if (m_shown)
        markAllRead();
}

void NewsController::setShown(bool shown) {
    m_shown = shown;
    if (shown)
        markAllRead();
}

qint64 NewsController::_lastRead() {
    return PrefKeys::lastRead.value();
}

// Gives 0 for an empty list, so markAllRead() keeps a mark of 40 as max(40, 0).
qint64 NewsController::_maxId() const {
    qint64 max = 0;
    for (const News &n : m_messages.items())
        max = std::max<qint64>(max, n.id);
    return max;
}

void NewsController::_recomputeUnread() {
    const qint64 mark = _lastRead();
    const auto &items = m_messages.items();
    // With a mark of 5, the ids 4, 5 and 7 give one unread message.
    const int count =
        int(std::count_if(items.cbegin(), items.cend(), [mark](const News &n) { return n.id > mark; }));
    if (count == m_unread)
        return;
    m_unread = count;
    Q_EMIT unreadChanged();
}

QCoro::Task<> NewsController::markAllRead() {
    QPointer<NewsController> self(this);
    if (PrefStore *prefs = StorageManager::prefs) {
        // The store holds the mark in memory at once: the badge follows before the disk.
        auto stored = PrefKeys::lastRead.write(*prefs, std::max(_lastRead(), _maxId()));
        _recomputeUnread();
        try {
            co_await std::move(stored);
        } catch (...) {
            // Held in memory and saved by a later attempt.
            logFailure(lcNews, "saving the news mark");
        }
    }
    // Counts again because the rows may have been replaced during the wait; without a store this
    // is the only recount.
    if (self)
        self->_recomputeUnread();
}

QCoro::Task<> NewsController::refreshMessages() {
    QPointer<NewsController> self(this);
    QList<News> list;
    try {
        list = co_await httpConnection::con()->loadNews();
    } catch (...) {
        // The load absorbs its failures already; anything else empties the list all the same.
        logFailure(lcNews, "refreshing the messages");
    }
    // Updated even when the controller is gone, so a later seedFromStatic() takes this result.
    Static::news = list;
    if (!self)
        co_return;
    m_messages.setItems(list);
    _recomputeUnread();
}

void NewsController::pull() {
    runPull();
}

QCoro::Task<> NewsController::runPull() {
    QPointer<NewsController> self(this);
    // Pulls may overlap. Counting them sends the signal when the first starts and when the last
    // ends, so the indicator does not stop early.
    if (++m_pulls == 1)
        Q_EMIT refreshingChanged();
    co_await refreshMessages();
    // Has to follow the reload, since the mark is taken from the greatest id among the new rows.
    if (self)
        co_await self->markAllRead();
    if (self && --self->m_pulls == 0)
        Q_EMIT self->refreshingChanged();
}

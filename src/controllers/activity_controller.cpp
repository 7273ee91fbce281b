/*
 * Keeps two list models in step with the history and favourites of the local store. The changing
 * operations share one shape: start the store's write, copy the store's memory into the model,
 * wait for the write, then copy again if the controller still exists. Each copy goes through
 * setHistory or setFavorites, which stay silent when nothing differs, so a second copy of an
 * unchanged list emits no signal.
 */
#include "controllers/activity_controller.h"

#include "activity/link_label.h"
#include "controllers/locale_controller.h"

#include <QPointer>

ActivityController::ActivityController(QObject *parent) : QObject(parent) {}

void ActivityController::onInit() {
    // Row texts are read in the current language; a switch re-reads them.
    if (ServiceLocator::isRegistered<LocaleController>()) {
        connect(LocaleController::to(), &LocaleController::localeChanged, &m_history,
                &HistoryListModel::retranslate);
        connect(LocaleController::to(), &LocaleController::localeChanged, &m_favorites,
                &FavoriteListModel::retranslate);
    }
    reload();
}

void ActivityController::reload() {
    setHistory(LocalStore::instance().history());
    setFavorites(LocalStore::instance().favorites());
}

bool ActivityController::isFavorite(const QString &url) const {
    // Compares the exact text, so two spellings of one link count as different favourites.
    return m_favorites.urls().contains(url);
}

// The store takes a change into memory at once and reports completion when it
// is on disk; the lists follow the memory copy right away (a heart must not lag
// behind a tap) and are read again once the write has finished.
QCoro::Task<> ActivityController::record(QString kind, QString url) {
    // The controller can be destroyed while the write is awaited; after the co_await only `self`
    // may be used.
    QPointer<ActivityController> self(this);
    // A QCoro task runs as soon as it is created, so the store has taken the entry before the next
    // line reads the history back.
    auto stored =
        LocalStore::instance().addHistory({labelForUrl(url), url, kind, ActivityEntry::nowMicros()});
    setHistory(LocalStore::instance().history());
    co_await std::move(stored);
    if (self)
        self->setHistory(LocalStore::instance().history());
}

QCoro::Task<> ActivityController::toggleFavorite(QString url) {
    QPointer<ActivityController> self(this);
    auto stored = LocalStore::instance().toggleFavorite(url);
    setFavorites(LocalStore::instance().favorites());
    co_await std::move(stored);
    if (self)
        self->setFavorites(LocalStore::instance().favorites());
}

QCoro::Task<> ActivityController::clearHistory() {
    QPointer<ActivityController> self(this);
    auto stored = LocalStore::instance().clearHistory();
    setHistory(LocalStore::instance().history());
    co_await std::move(stored);
    if (self)
        self->setHistory(LocalStore::instance().history());
}

QCoro::Task<> ActivityController::clearFavorites() {
    QPointer<ActivityController> self(this);
    auto stored = LocalStore::instance().clearFavorites();
    setFavorites(LocalStore::instance().favorites());
    co_await std::move(stored);
    if (self)
        self->setFavorites(LocalStore::instance().favorites());
}

void ActivityController::startToggleFavorite(const QString &url) {
    // The dropped task runs on to its end without an owner.
    toggleFavorite(url);
}

void ActivityController::startClearHistory() {
    clearHistory();
}

void ActivityController::startClearFavorites() {
    clearFavorites();
}

void ActivityController::setHistory(const QList<ActivityEntry> &entries) {
    if (entries == m_history.entries())
        return;
    m_history.setEntries(entries);
    Q_EMIT historyChanged();
}

void ActivityController::setFavorites(const QStringList &urls) {
    if (urls == m_favorites.urls())
        return;
    m_favorites.setUrls(urls);
    // History rows carry their own favourite flag. It is updated before the signal, so a listener
    // finds both models in agreement.
    m_history.setFavorites(QSet<QString>(urls.cbegin(), urls.cend()));
    Q_EMIT favoritesChanged();
}

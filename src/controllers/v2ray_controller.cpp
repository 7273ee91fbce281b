/*
 * Fetches, merges and orders the V2Ray rows in coroutines that write their results into one model.
 * A first-page load replaces the rows and hands the page to the saved lists; when it fails, the
 * saved copy may stand in. A further page is merged only if no newer load or refetching order
 * change has raised m_generation since it was requested. A forced load that arrives during another
 * is queued rather than run beside it.
 */
#include "controllers/v2ray_controller.h"

#include "base/service_locator.h"
#include "client/api_exception.h"
#include "client/detached_task.h"
#include "client/pages.h"
#include "client/saved_lists.h"
#include "quality/server_quality_service.h"

#include <QDebug>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <exception>

V2rayController::V2rayController(QObject *parent) : QObject(parent), m_model(this) {
    m_fetcher = [](int page, int size, ProxySort sort) { return fetchV2rayPage(page, size, sort); };
    connect(&m_age, &SavedListAge::changed, this, &V2rayController::savedMarkChanged);
}

V2rayController *V2rayController::to() {
    return ServiceLocator::find<V2rayController>();
}

void V2rayController::setFetcher(Fetcher fetcher) {
    m_fetcher = std::move(fetcher);
}

// Keys are read into entries before sorting, so a latency that changes meanwhile cannot make
// comparisons contradict each other. With ids 5 and 7 both at 80 ms and id 9 unmeasured, ping
// order gives 7, 5, 9: ties go to the higher id and rows without a key go last.
QList<V2rayConfig> V2rayController::sorted(QList<V2rayConfig> list, ProxySort sort) {
    struct Entry {
        std::optional<qint64> key; // latency, or creation time; none sorts last
        qint64 id;
        int percent;
        int index;
    };
    std::vector<Entry> entries;
    entries.reserve(list.size());
    ServerQualityService *quality = sort == ProxySort::ping ? ServerQualityService::instance() : nullptr;
    for (int i = 0; i < list.size(); ++i) {
        const V2rayConfig &c = list.at(i);
        Entry e{std::nullopt, c.id, c.percent, i};
        if (sort == ProxySort::ping) {
            if (V2rayListModel::pingable(c)) {
                if (const auto l = quality->typicalLatency(c.parsed.host, c.parsed.port))
                    e.key = *l;
            }
        } else if (sort == ProxySort::time) {
            if (c.createdAt)
                e.key = c.createdAt->toMSecsSinceEpoch();
        }
        entries.push_back(e);
    }

    const auto before = [sort](const Entry &a, const Entry &b) {
        switch (sort) {
        case ProxySort::score:
            if (a.percent != b.percent)
                return a.percent > b.percent;
            return a.id > b.id;
        case ProxySort::ping:
            if (a.key.has_value() != b.key.has_value())
                return a.key.has_value();
            // Past the check above both keys are set or both are empty, so testing a.key also
            // covers reading b.key.
            if (a.key && *a.key != *b.key)
                return *a.key < *b.key; // lower latency first
            return a.id > b.id;
        case ProxySort::time:
            if (a.key.has_value() != b.key.has_value())
                return a.key.has_value();
            if (a.key && *a.key != *b.key)
                return *a.key > *b.key; // newer first
            return a.id > b.id;
        }
        return false;
    };
    std::stable_sort(entries.begin(), entries.end(), before);

    QList<V2rayConfig> out;
    out.reserve(list.size());
    for (const Entry &e : entries)
        out.append(list.at(e.index));
    return out;
}

QList<V2rayConfig> V2rayController::arranged(const QList<V2rayConfig> &list) const {
    // Score and time pages already arrive in the wanted order; ping requests fetch time order, so
    // the rows need sorting here.
    return m_sort == ProxySort::ping ? sorted(list, ProxySort::ping) : list;
}

QCoro::Task<> V2rayController::load(bool force) {
    if (m_loading) {
        if (force)
            m_reloadPending = true;
        co_return;
    }
    if (!force && !items().isEmpty() && !m_age.shown())
        co_return;

    setLoading(true);
    setLoadFailed(false);
    const int generation = ++m_generation;

    QPointer<V2rayController> self(this);
    std::optional<V2rayPage> page;
    QString failure;
    try {
        page = co_await m_fetcher(1, perPage, serverSort(m_sort));
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    // The controller may be destroyed while the request is suspended, so no member may be touched
    // before this check.
    if (!self)
        co_return;

    if (generation == m_generation) {
        if (page) {
            m_model.assign(arranged(page->items));
            m_page = 1;
            setHasMore(page->hasMore);
            m_age.set(std::nullopt);
            if (SavedLists *saved = SavedListAge::store())
                saved->saveV2ray(page->items);
        } else {
            qDebug().noquote() << QStringLiteral("V2rayController.load failed: ") + failure;
            // showSaved() refuses to replace fetched rows, so a failed refresh leaves them on
            // screen, and the failure flag is raised only if the list is still empty afterwards.
            showSaved();
            setLoadFailed(items().isEmpty());
        }
    }

    // The flag must drop before the queued load starts, or that call would only queue itself again
    // and return.
    setLoading(false);
    if (m_reloadPending) {
        m_reloadPending = false;
        load(true);
    }
}

QCoro::Task<> V2rayController::loadMore() {
    if (m_loading || m_loadingMore || !m_hasMore)
        co_return;
    setLoadingMore(true);
    const int generation = m_generation;
    const int token = ++m_moreToken;
    const int next = m_page + 1;

    QPointer<V2rayController> self(this);
    std::optional<V2rayPage> page;
    try {
        page = co_await m_fetcher(next, perPage, serverSort(m_sort));
    } catch (...) {
        // A further page that fails changes nothing; the next scroll asks again.
        logFailure(lcLists, "loading a further V2Ray page");
    }
    if (!self)
        co_return;

    if (page && generation == m_generation) {
        // Rows can shift between requests, so a page may repeat ids already listed: 20 rows held
        // plus a page of 20 with one known id gives 39.
        QSet<qint64> known;
        known.reserve(items().size());
        for (const V2rayConfig &c : items())
            known.insert(c.id);
        QList<V2rayConfig> merged = items();
        for (const V2rayConfig &c : page->items) {
            if (!known.contains(c.id))
                merged.append(c);
        }
        m_model.assign(arranged(merged));
        m_page = next;
        setHasMore(page->hasMore);
    }
    // A forced load alone leaves m_moreToken unchanged, so even a dropped page clears the flag
    // here; after a refetching order change the tokens differ and setSort() has already cleared
    // it.
    if (token == m_moreToken)
        setLoadingMore(false);
}

void V2rayController::setSort(ProxySort sort) {
    if (sort == m_sort)
        return;
    const ProxySort old = m_sort;
    m_sort = sort;
    Q_EMIT sortChanged();
    m_model.assign(sorted(items(), sort));

    // Ping and time both request time order, so switching between them only re-sorts locally.
    // Moving to or from score raises both counters first, which makes running requests stale;
    // load(true) then starts or, during a load, is queued.
    if (serverSort(old) != serverSort(sort)) {
        ++m_generation;
        ++m_moreToken;
        setLoadingMore(false);
        load(true);
    }
}

void V2rayController::setSort(int sort) {
    if (sort >= int(ProxySort::score) && sort <= int(ProxySort::time))
        setSort(ProxySort(sort));
}

bool V2rayController::showSaved() {
    SavedLists *saved = SavedListAge::store();
    if (!saved || (!items().isEmpty() && !m_age.shown()))
        return false;
    const auto list = saved->v2ray();
    if (!list)
        return false;
    // Kept in the service's order of its day; sorted here in every order.
    m_model.assign(sorted(list->items, m_sort));
    m_page = 1;
    setHasMore(false); // its further pages may have changed since
    setLoadFailed(false);
    m_age.set(list->fetchedAt);
    return true;
}

void V2rayController::setLoading(bool v) {
    // Like the setters below, this signals only on a real change and after the member is written,
    // so handlers read the new value.
    if (m_loading == v)
        return;
    m_loading = v;
    Q_EMIT loadingChanged();
}

void V2rayController::setLoadingMore(bool v) {
    if (m_loadingMore == v)
        return;
    m_loadingMore = v;
    Q_EMIT loadingMoreChanged();
}

void V2rayController::setHasMore(bool v) {
    if (m_hasMore == v)
        return;
    m_hasMore = v;
    Q_EMIT hasMoreChanged();
}

void V2rayController::setLoadFailed(bool v) {
    if (m_loadFailed == v)
        return;
    m_loadFailed = v;
    Q_EMIT loadFailedChanged();
}

void V2rayController::setFilterText(const QString &text) {
    if (text == m_shown.filterText())
        return;
    m_shown.setFilterText(text);
    Q_EMIT filterTextChanged();
}

/*
 * Loads, sorts, pages and filters two proxy lists, each with its own state looked up by kind.
 * load() replaces a list with its first page and saves that page; on failure it turns to the saved
 * copy. loadMore() adds the following page to the rows held. Lists go through sorted() before they
 * reach a model, and both kinds share one sort order and one filter text. A generation number ties
 * a further page to the load it continues, because the two may overlap and finish in either order.
 */
#include "controllers/proxy_controller.h"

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

ProxyController::ProxyController(QObject *parent)
    : QObject(parent), m_my(QStringLiteral("my"), this), m_our(QStringLiteral("our"), this) {
    m_fetcher = [](const QString &kind, int page) { return fetchProxyPage(kind, page); };
    connect(&m_my.age, &SavedListAge::changed, this, &ProxyController::savedMarkChanged);
    connect(&m_our.age, &SavedListAge::changed, this, &ProxyController::savedMarkChanged);
}

ProxyController *ProxyController::to() {
    return ServiceLocator::find<ProxyController>();
}

ProxyListModel *ProxyController::listModel(const QString &kind) {
    return &stateFor(kind).model;
}

void ProxyController::setFetcher(Fetcher fetcher) {
    m_fetcher = std::move(fetcher);
}

// Sorts small entries of key and index instead of the proxies, so a latency is looked up once per
// proxy and not at each comparison.
QList<Proxy> ProxyController::sorted(const QList<Proxy> &list, ProxySort sort) {
    struct Entry {
        std::optional<qint64> key; // latency or creation time; none sorts last
        int index;
    };
    std::vector<Entry> entries;
    entries.reserve(list.size());
    ServerQualityService *quality = sort == ProxySort::ping ? ServerQualityService::instance() : nullptr;
    for (int i = 0; i < list.size(); ++i) {
        const Proxy &p = list.at(i);
        Entry e{std::nullopt, i};
        if (sort == ProxySort::ping) {
            if (const auto l = quality->typicalLatency(p.address, p.port))
                e.key = *l;
        } else if (sort == ProxySort::time && p.createdAt) {
            e.key = p.createdAt->toMSecsSinceEpoch();
        }
        entries.push_back(e);
    }

    // Must be a strict weak ordering, as std::stable_sort requires: two equal entries give false
    // both ways round.
    const auto before = [sort, &list](const Entry &a, const Entry &b) {
        const Proxy &pa = list.at(a.index);
        const Proxy &pb = list.at(b.index);
        switch (sort) {
        // Higher percent first, then the larger id: 90 with id 4, 90 with id 7 and 80 with id 9
        // come out as 7, 4, 9.
        case ProxySort::score:
            if (pa.percent != pb.percent)
                return pa.percent > pb.percent;
            return pa.id > pb.id;
        case ProxySort::ping:
            // Measured proxies go before unmeasured ones, and two unmeasured ones keep their
            // incoming order: latencies 80, none, 30 become 30, 80, none.
            if (a.key.has_value() != b.key.has_value())
                return a.key.has_value();
            return a.key && *a.key < *b.key; // equal latencies compare equal
        case ProxySort::time:
            if (a.key.has_value() != b.key.has_value())
                return a.key.has_value();
            // Testing a.key is enough, since a pair with only one time has returned above. When
            // both are missing, the id decides.
            if (a.key && *a.key != *b.key)
                return *a.key > *b.key;
            return pa.id > pb.id;
        }
        return false;
    };
    std::stable_sort(entries.begin(), entries.end(), before);

    QList<Proxy> out;
    out.reserve(list.size());
    for (const Entry &e : entries)
        out.append(list.at(e.index));
    return out;
}

QCoro::Task<> ProxyController::load(QString kind, bool force) {
    KindState *state = &stateFor(kind);
    // One first-page load per kind at a time, forced or not; a running loadMore() does not hold it
    // back.
    if (state->model.loading())
        co_return;
    // Without force, a filled list stays unless it is marked as a saved copy.
    if (!force && !state->model.items().isEmpty() && !state->age.shown())
        co_return;

    state->model.setLoading(true);
    setError(std::nullopt);
    // Makes any further page still under way stale, even if this load then fails.
    ++state->generation;

    // state points into this object, so after the wait it may be used only once self is known to
    // be alive.
    QPointer<ProxyController> self(this);
    std::optional<ProxyPage> page;
    QString failure;
    try {
        page = co_await m_fetcher(kind, 1);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!self)
        co_return;

    if (page) {
        state->model.assign(sorted(page->items, m_sort));
        state->page = 1;
        state->model.setHasMore(page->hasMore);
        state->age.set(std::nullopt);
        // Saved in the order received; showSaved() sorts on reading, as the chosen order may
        // differ by then.
        if (SavedLists *saved = SavedListAge::store())
            saved->saveProxies(kind, page->items);
    } else {
        qDebug().noquote() << QStringLiteral("ProxyController.load(") + kind + QStringLiteral(") failed: ") +
                                  failure;
        // Set even when a saved list can take the place of the missing page. The detailed reason
        // goes only to the debug output.
        setError(loadError);
        showSaved(kind);
    }
    state->model.setLoading(false);
}

QCoro::Task<> ProxyController::loadMore(QString kind) {
    KindState *state = &stateFor(kind);
    if (state->model.loading() || state->model.loadingMore() || !state->model.hasMore())
        co_return;
    state->model.setLoadingMore(true);
    const int generation = state->generation;
    const int next = state->page + 1;

    QPointer<ProxyController> self(this);
    std::optional<ProxyPage> page;
    try {
        page = co_await m_fetcher(kind, next);
    } catch (...) {
        // A further page that fails changes nothing; the next scroll asks again.
        logFailure(lcLists, "loading a further proxy page");
    }
    if (!self)
        co_return;

    // If page 3 is under way when a forced load raises the generation from 4 to 5, that page is
    // dropped instead of being added to the new first page.
    if (page && generation == state->generation) {
        // Pages may overlap, so ids already held are skipped: with 1, 2, 3 held, a page of 3 and 4
        // adds only 4.
        QSet<qint64> known;
        known.reserve(state->model.items().size());
        for (const Proxy &p : state->model.items())
            known.insert(p.id);
        QList<Proxy> merged = state->model.items();
        for (const Proxy &p : page->items) {
            if (!known.contains(p.id))
                merged.append(p);
        }
        // The merged list is sorted as a whole, so a new proxy may land above rows already shown.
        state->model.assign(sorted(merged, m_sort));
        // Advanced only on success, so a failed page 3 is asked for as page 3 again.
        state->page = next;
        state->model.setHasMore(page->hasMore);
    }
    // Cleared for failed and dropped pages too; left set, it would block later calls for this
    // kind.
    state->model.setLoadingMore(false);
}

void ProxyController::setSort(ProxySort sort) {
    if (sort == m_sort)
        return;
    m_sort = sort;
    Q_EMIT sortChanged();
    // Reorders the rows held without fetching. Because the sort is stable, equal latencies keep
    // the order of the previous sort.
    m_my.model.assign(sorted(m_my.model.items(), sort));
    m_our.model.assign(sorted(m_our.model.items(), sort));
}

void ProxyController::setSort(int sort) {
    // Numbers outside the enumeration are ignored; the test relies on score being its lowest value
    // and time its highest.
    if (sort >= int(ProxySort::score) && sort <= int(ProxySort::time))
        setSort(ProxySort(sort));
}

bool ProxyController::showSaved(const QString &kind) {
    KindState &state = stateFor(kind);
    SavedLists *saved = SavedListAge::store();
    // A saved copy may replace an empty list or another saved copy, but not rows that came from a
    // fetch.
    if (!saved || (!state.model.items().isEmpty() && !state.age.shown()))
        return false;
    const auto list = saved->proxies(kind);
    if (!list)
        return false;
    state.model.assign(sorted(list->items, m_sort));
    state.page = 1;
    state.model.setHasMore(false); // its further pages may have changed since
    state.age.set(list->fetchedAt);
    return true;
}

void ProxyController::setError(std::optional<QString> error) {
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void ProxyController::setFilterText(const QString &text) {
    if (text == m_filterText)
        return;
    m_filterText = text;
    // Only the filter models get the text; the full lists stay whole for sorting, paging and the
    // duplicate check.
    m_my.shown.setFilterText(text);
    m_our.shown.setFilterText(text);
    Q_EMIT filterTextChanged();
}

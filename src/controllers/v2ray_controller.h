#pragma once

#include "catalogue/v2ray_config.h"
#include "controllers/list_filter_model.h"
#include "controllers/saved_list_age.h"
#include "controllers/v2ray_list_model.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

// Keeps the one V2Ray list: loads it page by page, merges further pages without duplicates
// and orders it. The service orders the list for score and time (the client asks for one of
// them and keeps the answer's order); ping is sorted here. Changing to or from score refetches,
// and a request generation counter drops answers of a superseded request.
class V2rayController : public QObject {
    Q_OBJECT
    Q_PROPERTY(V2rayListModel *items READ model CONSTANT)
    // The rows of items that match filterText, in list order.
    Q_PROPERTY(ListFilterModel *shownItems READ shownItems CONSTANT)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY loadFailedChanged)
    // A ProxySort value: 0 score, 1 ping, 2 time.
    Q_PROPERTY(int sort READ sortIndex WRITE setSort NOTIFY sortChanged)
    // "Offline list, saved 5 m ago" while the list shows its saved copy; empty otherwise.
    Q_PROPERTY(QString savedMark READ savedMark NOTIFY savedMarkChanged)

public:
    using Fetcher = std::function<QCoro::Task<V2rayPage>(int page, int perPage, ProxySort sort)>;
    static constexpr int perPage = 20;

    explicit V2rayController(QObject *parent = nullptr);

    static V2rayController *to();

    const QList<V2rayConfig> &items() const { return m_model.items(); }
    V2rayListModel *model() { return &m_model; }
    ListFilterModel *shownItems() { return &m_shown; }
    QString filterText() const { return m_shown.filterText(); }
    void setFilterText(const QString &text);
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    bool loadFailed() const { return m_loadFailed; }
    ProxySort sort() const { return m_sort; }
    int sortIndex() const { return int(m_sort); }
    int page() const { return m_page; }
    int generation() const { return m_generation; }
    bool reloadPending() const { return m_reloadPending; }

    // Replaces the page source (the default asks the catalogue service).
    void setFetcher(Fetcher fetcher);

    // Both complete when the attempt is over and never fail to the caller.
    QCoro::Task<> load(bool force = false);
    QCoro::Task<> loadMore();
    QCoro::Task<> reload() { return load(true); }
    void setSort(ProxySort sort);
    void setSort(int sort);

    // Shows the saved list when nothing fresher is shown; false when none is saved. It stays
    // until a first page is fetched: load() then asks the service although the list is not
    // empty, and no further pages are loaded.
    bool showSaved();
    bool showsSaved() const { return m_age.shown(); }
    QString savedMark() const { return m_age.text(); }

    // For QML, which cannot await: start the operation and return at once.
    Q_INVOKABLE void startLoad() { load(false); }
    Q_INVOKABLE void startLoadMore() { loadMore(); }
    Q_INVOKABLE void startReload() { load(true); }

    // The order the service is asked for: score for score, time for time and ping.
    static ProxySort serverSort(ProxySort sort) {
        return sort == ProxySort::score ? ProxySort::score : ProxySort::time;
    }
    // The comparison of the order `sort`, latencies read once per element.
    static QList<V2rayConfig> sorted(QList<V2rayConfig> list, ProxySort sort);

Q_SIGNALS:
    void loadingChanged();
    void loadingMoreChanged();
    void hasMoreChanged();
    void loadFailedChanged();
    void sortChanged();
    void filterTextChanged();
    void savedMarkChanged();

private:
    QList<V2rayConfig> arranged(const QList<V2rayConfig> &list) const;
    void setLoading(bool v);
    void setLoadingMore(bool v);
    void setHasMore(bool v);
    void setLoadFailed(bool v);

    V2rayListModel m_model;
    ListFilterModel m_shown{&m_model, this};
    Fetcher m_fetcher;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    bool m_loadFailed = false;
    ProxySort m_sort = ProxySort::time;
    int m_page = 0;
    int m_generation = 0;
    bool m_reloadPending = false;
    // Tells the current further-page request from one dropped by an order change, so a
    // dropped request's end does not clear the flag of the one that replaced it.
    int m_moreToken = 0;
    SavedListAge m_age;
};

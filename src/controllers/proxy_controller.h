#pragma once

#include "catalogue/proxy.h"
#include "controllers/list_filter_model.h"
#include "controllers/proxy_list_model.h"
#include "controllers/saved_list_age.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

// Keeps the two proxy lists of the Servers screen, the user's own ("my") and the community's
// ("our"): loads each page by page, merges further pages without duplicates and keeps both in
// the order chosen by the user. The failure text and the order are shared by both lists.
class ProxyController : public QObject {
    Q_OBJECT
    Q_PROPERTY(ProxyListModel *myList READ myList CONSTANT)
    Q_PROPERTY(ProxyListModel *ourList READ ourList CONSTANT)
    // The failure of the latest first-page attempt; empty when there is none.
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    // A ProxySort value: 0 score, 1 ping, 2 time.
    Q_PROPERTY(int sort READ sortIndex WRITE setSort NOTIFY sortChanged)
    // Narrows the shown rows of both lists (shownList); the lists themselves stay whole.
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    // "Offline list, saved 5 m ago" while a list shows its saved copy (the service could not
    // be reached); empty while it shows a fresh one.
    Q_PROPERTY(QString mySavedMark READ mySavedMark NOTIFY savedMarkChanged)
    Q_PROPERTY(QString ourSavedMark READ ourSavedMark NOTIFY savedMarkChanged)

public:
    using Fetcher = std::function<QCoro::Task<ProxyPage>(const QString &kind, int page)>;
    static inline const QString loadError =
        QStringLiteral("Could not load the profile list. Check your connection.");

    explicit ProxyController(QObject *parent = nullptr);

    static ProxyController *to();

    // The "our" list for "our", the "my" list for any other text.
    Q_INVOKABLE ProxyListModel *listModel(const QString &kind);
    // The rows of the kind's list that match filterText, in list order.
    Q_INVOKABLE ListFilterModel *shownList(const QString &kind) { return &stateFor(kind).shown; }
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    ProxyListModel *myList() { return &m_my.model; }
    ProxyListModel *ourList() { return &m_our.model; }

    const QList<Proxy> &listFor(const QString &kind) const { return stateFor(kind).model.items(); }
    Q_INVOKABLE bool loadingFor(const QString &kind) const { return stateFor(kind).model.loading(); }
    Q_INVOKABLE bool loadingMoreFor(const QString &kind) const { return stateFor(kind).model.loadingMore(); }
    Q_INVOKABLE bool hasMoreFor(const QString &kind) const { return stateFor(kind).model.hasMore(); }
    // Pages merged into the kind's list: 0 before its first load.
    int pageFor(const QString &kind) const { return stateFor(kind).page; }

    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    ProxySort sort() const { return m_sort; }
    int sortIndex() const { return int(m_sort); }

    // Replaces the page source (the default asks the catalogue service).
    void setFetcher(Fetcher fetcher);

    // All complete when the attempt is over and never fail to the caller.
    QCoro::Task<> load(QString kind, bool force = false);
    QCoro::Task<> loadMore(QString kind);
    QCoro::Task<> reloadList(QString kind) { return load(std::move(kind), true); }
    void setSort(ProxySort sort);
    void setSort(int sort);

    // Shows the kind's saved list when nothing fresher is shown; false when none is saved.
    // A saved list stays until a first page is fetched: load() then asks the service even
    // though the list is not empty, and loads no further pages.
    bool showSaved(const QString &kind);
    bool showsSaved(const QString &kind) const { return stateFor(kind).age.shown(); }
    QString mySavedMark() const { return m_my.age.text(); }
    QString ourSavedMark() const { return m_our.age.text(); }

    // For QML, which cannot await: start the operation and return at once.
    Q_INVOKABLE void startLoad(const QString &kind) { load(kind, false); }
    Q_INVOKABLE void startLoadMore(const QString &kind) { loadMore(kind); }
    Q_INVOKABLE void startReload(const QString &kind) { load(kind, true); }

    // The comparison of the order `sort`; under ping, latencies are read once per element and
    // proxies of equal latency keep their relative order.
    static QList<Proxy> sorted(const QList<Proxy> &list, ProxySort sort);

Q_SIGNALS:
    void errorChanged();
    void sortChanged();
    void filterTextChanged();
    void savedMarkChanged();

private:
    struct KindState {
        explicit KindState(const QString &kind, QObject *parent)
            : model(kind, parent), shown(&model, parent) {}
        ProxyListModel model;
        ListFilterModel shown;
        int page = 0;
        // Grows with every first-page request, so a further page asked for before a forced
        // reload is not merged into the reloaded list.
        int generation = 0;
        SavedListAge age;
    };
    KindState &stateFor(const QString &kind) { return kind == QLatin1String("our") ? m_our : m_my; }
    const KindState &stateFor(const QString &kind) const {
        return kind == QLatin1String("our") ? m_our : m_my;
    }
    void setError(std::optional<QString> error);

    KindState m_my;
    KindState m_our;
    std::optional<QString> m_error;
    ProxySort m_sort = ProxySort::time;
    Fetcher m_fetcher;
    QString m_filterText;
};

#pragma once

#include "catalogue/proxy.h"
#include "controllers/keyed_list_model.h"

class ProxyController;

// One proxy list on screen (kind "my" or "our"), one row per proxy, keyed by the proxy's id,
// with the list's own loading state.
class ProxyListModel : public OMBREL_KEYED_LIST_MODEL(Proxy, ProxyListModel) {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        AddressRole,
        SecretRole,
        PortRole,
        PercentRole,
        CreatedAtRole,
        LinkRole,       // the tg://proxy link
        ProxyRole,      // the Proxy gadget
        SearchTextRole, // folded text the list filter matches: host, port, protocol
    };
    Q_ENUM(Role)

    explicit ProxyListModel(const QString &kind, QObject *parent = nullptr)
        : KeyedListModelOf(parent), m_kind(kind) {}

    QString kind() const { return m_kind; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    qint64 keyOf(const Proxy &p) const { return p.id; }
    QList<int> changedRoles(const Proxy &before, const Proxy &after) const;

Q_SIGNALS:
    void loadingChanged();
    void loadingMoreChanged();
    void hasMoreChanged();

private:
    friend class ProxyController;
    void setLoading(bool v);
    void setLoadingMore(bool v);
    void setHasMore(bool v);

    QString m_kind;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_hasMore = true;
};

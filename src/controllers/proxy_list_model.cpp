/*
 * Supplies the cell values, QML role names and change detection for rows of proxies, plus the
 * guarded setters of the list's loading flags. data() and changedRoles() must stay in step: a role
 * computed from several fields has to be reported when one of those fields changes, or a view
 * keeps showing the old value. Each setter signals only on a real change, so bindings are not
 * woken needlessly.
 */
#include "controllers/proxy_list_model.h"

#include "controllers/list_filter_model.h"

QVariant ProxyListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const Proxy &p = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case AddressRole:
        return p.address;
    case IdRole:
        return p.id;
    case SecretRole:
        return p.secret;
    case PortRole:
        return p.port;
    case PercentRole:
        return p.percent;
    case CreatedAtRole:
        // A proxy without a creation time yields an invalid QVariant, which QML sees as undefined.
        return p.createdAt ? QVariant(*p.createdAt) : QVariant();
    case LinkRole:
        return p.tgLink();
    case ProxyRole:
        return QVariant::fromValue(p);
    case SearchTextRole:
        // For address "host.example" and port "443" the text before folding is "host.example 443
        // mtproto", so a filter can match on any of the three.
        return ListFilterModel::folded(p.address + u' ' + p.port + QStringLiteral(" mtproto"));
    default:
        return {};
    }
}

QHash<int, QByteArray> ProxyListModel::roleNames() const {
    return {
        {Qt::DisplayRole, "display"},   {IdRole, "id"},     {AddressRole, "address"},
        {SecretRole, "secret"},         {PortRole, "port"}, {PercentRole, "percent"},
        {CreatedAtRole, "createdAt"},   {LinkRole, "link"}, {ProxyRole, "proxy"},
        {SearchTextRole, "searchText"},
    };
}

// The id is not compared, since it is the row's key.
QList<int> ProxyListModel::changedRoles(const Proxy &a, const Proxy &b) const {
    QList<int> roles;
    if (a.address != b.address)
        roles << Qt::DisplayRole << AddressRole;
    if (a.secret != b.secret)
        roles << SecretRole;
    if (a.port != b.port)
        roles << PortRole;
    if (a.address != b.address || a.secret != b.secret || a.port != b.port)
        roles << LinkRole;
    if (a.address != b.address || a.port != b.port)
        roles << SearchTextRole;
    if (a.percent != b.percent)
        roles << PercentRole;
    if (a.createdAt != b.createdAt)
        roles << CreatedAtRole;
    // ProxyRole hands out the whole value, so it is stale as soon as one other role is.
    if (!roles.isEmpty())
        roles << ProxyRole;
    return roles;
}

void ProxyListModel::setLoading(bool v) {
    if (m_loading == v)
        return;
    m_loading = v;
    Q_EMIT loadingChanged();
}

void ProxyListModel::setLoadingMore(bool v) {
    if (m_loadingMore == v)
        return;
    m_loadingMore = v;
    Q_EMIT loadingMoreChanged();
}

void ProxyListModel::setHasMore(bool v) {
    if (m_hasMore == v)
        return;
    m_hasMore = v;
    Q_EMIT hasMoreChanged();
}

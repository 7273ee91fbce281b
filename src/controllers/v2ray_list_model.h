#pragma once

#include "catalogue/v2ray_config.h"
#include "controllers/keyed_list_model.h"

// The V2Ray list on screen, one row per config, keyed by the config's id.
class V2rayListModel : public OMBREL_KEYED_LIST_MODEL(V2rayConfig, V2rayListModel) {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        LinkRole,
        PercentRole,
        CountryHintRole,
        CreatedAtRole,
        ConfigRole,  // the V2rayConfig gadget
        ParsedRole,  // the V2rayLink gadget
        CountryRole, // the detected V2rayCountry gadget, or undefined
        BadgeLabelRole,
        TypeLabelRole,
        ShortEndpointRole,
        HostRole,
        PortRole,
        PingableRole, // TCP-probeable: not UDP-based and has a host
        // Folded text the list filter matches: host, name, country (English and Persian), protocol.
        SearchTextRole,
    };
    Q_ENUM(Role)

    using KeyedListModelOf::KeyedListModelOf;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    qint64 keyOf(const V2rayConfig &c) const { return c.id; }
    QList<int> changedRoles(const V2rayConfig &before, const V2rayConfig &after) const;

    static QString searchText(const V2rayConfig &c);
    static bool pingable(const V2rayConfig &c) { return !c.parsed.isUdp() && !c.parsed.host.isEmpty(); }

private:
    struct SearchCache {
        QString link;
        std::optional<QString> hint;
        QString text;
    };
    mutable QHash<qint64, SearchCache> m_searchCache;
};

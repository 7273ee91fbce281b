/*
 * Maps the fields of a config to model roles, names the roles for QML and works out which roles
 * differ between two versions of a row. data(), roleNames() and changedRoles() have to be kept in
 * step: a role left out of changedRoles() goes unreported when its value changes. The text the
 * list filter matches is built here too and cached by config id.
 */
#include "controllers/v2ray_list_model.h"

#include "controllers/list_filter_model.h"

QVariant V2rayListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const V2rayConfig &c = at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case LinkRole:
        return c.link;
    case IdRole:
        return c.id;
    case PercentRole:
        return c.percent;
    case CountryHintRole:
        return c.countryHintValue();
    case CreatedAtRole:
        // A config without a creation time yields an invalid QVariant, which QML reads as
        // undefined.
        return c.createdAt ? QVariant(*c.createdAt) : QVariant();
    case ConfigRole:
        return QVariant::fromValue(c);
    case ParsedRole:
        return QVariant::fromValue(c.parsed);
    case CountryRole: {
        const auto country = c.country();
        return country ? QVariant::fromValue(*country) : QVariant();
    }
    case BadgeLabelRole:
        return c.parsed.badgeLabel();
    case TypeLabelRole:
        return c.parsed.typeLabel();
    case ShortEndpointRole:
        return c.parsed.shortEndpoint();
    case HostRole:
        return c.parsed.host;
    case PortRole:
        return c.parsed.port;
    case PingableRole:
        return pingable(c);
    case SearchTextRole: {
        // Country detection is text work; a filter asks for every row on each keystroke.
        SearchCache &cached = m_searchCache[c.id];
        // An id seen for the first time gets an empty entry whose null text forces a build. Later
        // only a changed link or hint rebuilds it, the same two fields that make changedRoles()
        // report SearchTextRole.
        if (cached.text.isNull() || cached.link != c.link || cached.hint != c.countryHint)
            cached = {c.link, c.countryHint, searchText(c)};
        return cached.text;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> V2rayListModel::roleNames() const {
    return {
        {Qt::DisplayRole, "display"},
        {IdRole, "id"},
        {LinkRole, "link"},
        {PercentRole, "percent"},
        {CountryHintRole, "countryHint"},
        {CreatedAtRole, "createdAt"},
        {ConfigRole, "config"},
        {ParsedRole, "parsed"},
        {CountryRole, "country"},
        {BadgeLabelRole, "badgeLabel"},
        {TypeLabelRole, "typeLabel"},
        {ShortEndpointRole, "shortEndpoint"},
        {HostRole, "host"},
        {PortRole, "port"},
        {PingableRole, "pingable"},
        {SearchTextRole, "searchText"},
    };
}

// Everything parsed from the link is reported together when the link differs. ConfigRole carries
// the whole record, so it joins any other change: a percent moving from 40 to 55 yields
// PercentRole and ConfigRole. No difference in the compared fields yields an empty list.
QList<int> V2rayListModel::changedRoles(const V2rayConfig &a, const V2rayConfig &b) const {
    QList<int> roles;
    if (a.link != b.link)
        roles << Qt::DisplayRole << LinkRole << ParsedRole << BadgeLabelRole << TypeLabelRole
              << ShortEndpointRole << HostRole << PortRole << PingableRole;
    if (a.percent != b.percent)
        roles << PercentRole;
    if (a.countryHint != b.countryHint)
        roles << CountryHintRole;
    if (a.link != b.link || a.countryHint != b.countryHint)
        roles << CountryRole << SearchTextRole;
    if (a.createdAt != b.createdAt)
        roles << CreatedAtRole;
    if (!roles.isEmpty())
        roles << ConfigRole;
    return roles;
}

// Joining with spaces keeps neighbouring fields from running into one word; a detected country
// adds its code and both names.
QString V2rayListModel::searchText(const V2rayConfig &c) {
    QStringList parts{
        c.parsed.host,       c.parsed.port, c.parsed.name, c.parsed.scheme, c.parsed.protocolLabel(),
        c.parsed.typeLabel()};
    if (const auto country = c.country())
        parts << country->code << country->nameEn << country->nameFa;
    return ListFilterModel::folded(parts.join(u' '));
}

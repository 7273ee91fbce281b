#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One MTProto proxy as the catalogue service sends it. Immutable once read.
struct Proxy {
    qint64 id = 0;
    QString address; // host name or IPv4/IPv6 address
    QString secret;  // as the service stores it (hexadecimal text)
    QString port;    // text form of whatever the service sent
    qint64 percent = 0;
    std::optional<QDateTime> createdAt;

    // Strict: a missing or mistyped key throws FormatError (see proxy.cpp for the keys).
    static Proxy fromMap(const QJsonObject &map);

    // tg://proxy?server=…&port=…&secret=… with the normalised secret, values as stored.
    QString tgLink() const;

    bool operator==(const Proxy &) const = default;
};

// One page of a proxy list.
struct ProxyPage {
    QList<Proxy> items;
    bool hasMore = false;

    // Strict: `items` must be an array of proxy objects; `page`, `per_page`, `total` must be
    // integers or null and `has_more` a boolean or null when present. Throws FormatError.
    static ProxyPage fromMap(const QJsonObject &map);
    // A bare array payload: every element a proxy, no further page.
    static ProxyPage fromArray(const QJsonArray &array);

    bool operator==(const ProxyPage &) const = default;
};

// List orders, in declaration order; the initial order is `time`.
enum class ProxySort { score, ping, time };

// The handover link for Telegram. Never fails; values are inserted unencoded.
QString tgProxyLink(const QString &address, const QString &port, const QString &secret);

// ISO 8601 date or date-time ("T" or a blank between date and time, optional fraction,
// optional "Z" or numeric offset). Without a zone the time is local. Anything else: none.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

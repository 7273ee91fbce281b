#pragma once

#include "catalogue_data.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace catalogue_service {

// The service's SQLite storage. Session tokens and device keys are credentials, so only
// their SHA-256 digests are kept; every statement binds its values.
class CatalogueStore {
public:
    CatalogueStore();
    ~CatalogueStore();
    CatalogueStore(const CatalogueStore &) = delete;
    CatalogueStore &operator=(const CatalogueStore &) = delete;

    // ":memory:" or an empty path keeps everything in memory.
    bool open(const QString &path);
    QString errorString() const { return m_error; }

    // Hex SHA-256 of a device key: how stored rows name a device.
    static QString deviceRef(const QString &deviceKey);

    // Registers (or re-registers) a device and returns a fresh session token.
    std::optional<QString> registerDevice(const QString &deviceKey, const QString &specification);
    // The device reference for a token, or none for an unknown token.
    std::optional<QString> deviceForToken(const QString &token);
    void revokeSessions();

    // Replaces the catalogue (proxies, V2Ray profiles, news, promotions).
    bool replaceCatalogue(const Catalogue &catalogue);

    struct Page {
        QJsonArray items;
        int total = 0;
    };
    Page proxyPage(const QString &kind, int page, int perPage);
    QJsonArray rewardedProxies();
    Page v2rayPage(const QString &sort, int page, int perPage);
    QJsonArray news();
    QJsonArray promotions();
    bool promotionExists(qint64 id);

    enum class VoteResult { stored, duplicate, unknownProfile, failed };
    VoteResult vote(const QString &device, const QString &type, qint64 id, const QString &vote);

    bool storeLog(const QString &device, const QString &log, const QString &objectId);
    bool storeV2rayLog(const QString &device, const QString &configId, const QString &action);
    bool storeImpression(const QString &device, qint64 promotionId);
    bool storeFeedback(const QString &device, const QString &feed, const QString &email);
    bool storeSubmission(const QString &device, const QString &address, const QString &secret,
                         const QString &port, const QString &email, const QString &telegramId);

    // Stored rows of one table for inspection: devices, votes, logs, v2ray_logs,
    // impressions, feedback, submissions. None for any other name.
    std::optional<QJsonArray> rows(const QString &table);

private:
    bool exec(const QString &sql);
    QSqlDatabase db() const;

    QString m_connection;
    QString m_error;
};

} // namespace catalogue_service

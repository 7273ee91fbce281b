#pragma once

#include <QList>
#include <QString>

#include <optional>

// The records the service hands out, in the shape it stores them.
namespace catalogue_service {

struct CatalogueProxy {
    qint64 id = 0;
    QString kind; // "my" or "our"
    QString address;
    QString secret;
    QString port;
    bool portAsNumber = true; // sent as a JSON number rather than a string
    int percent = 0;
    QString generation;
    std::optional<QString> createdAt; // none: the key is left out
    bool rewarded = false;
};

struct CatalogueV2ray {
    qint64 id = 0;
    QString link;
    std::optional<double> percent;    // none: sent as null
    std::optional<QString> country;   // none: null for even ids, left out for odd ones
    std::optional<QString> createdAt; // none: sent as null
};

struct CatalogueNews {
    qint64 id = 0;
    QString title;
    QString content;
    bool isInline = false;
    QString link;
};

struct CataloguePromotion {
    qint64 id = 0;
    QString type; // "home", "popup" or anything else
    QString image;
    bool isInline = false;
    QString des;
    QString link;
};

struct UpdateNotice {
    QString text;
    QString persianText;
};

struct Catalogue {
    QList<CatalogueProxy> proxies;
    QList<CatalogueV2ray> v2ray;
    QList<CatalogueNews> news;
    QList<CataloguePromotion> promotions;
    UpdateNotice update;
};

// Where the demo catalogue points: the service's own address and loopback ports that
// accept connections (reachable) or refuse them (unreachable).
struct DemoEndpoints {
    QString baseUrl; // "http://127.0.0.1:<port>/"
    QString host = QStringLiteral("127.0.0.1");
    QList<quint16> reachable;
    QList<quint16> unreachable;
};

enum class DemoSize {
    standard, // 60 proxies: 12 "my", 48 "our"
    large,    // the standard catalogue with the community list grown to kLargeCommunityProxies
};
constexpr int kLargeCommunityProxies = 1000;

// A fixed, realistic catalogue: 60 proxies (12 "my", 48 "our", 3 rewarded) and 80 V2Ray
// profiles covering every share-link scheme and JSON configurations, news, promotions and
// an update notice. The same endpoints always give the same catalogue; the large size
// differs only in the length of the community list.
Catalogue demoCatalogue(const DemoEndpoints &endpoints, DemoSize size = DemoSize::standard);

} // namespace catalogue_service

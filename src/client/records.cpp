#include "catalogue/json_read.h"
#include "client/ads.h"
#include "client/news.h"
#include "client/update.h"

using namespace Qt::StringLiterals;

News News::fromJsonMap(const QJsonObject &map) {
    News n;
    n.id = json::requireInt(map, u"id"_s);
    n.title = json::requireString(map, u"title"_s);
    n.content = json::requireString(map, u"content"_s);
    json::requireBool(map, u"inline"_s); // required, but unused
    n.link = json::requireString(map, u"link"_s);
    return n;
}

Ads Ads::fromJsonMap(const QJsonObject &map) {
    Ads a;
    a.id = json::requireInt(map, u"id"_s);
    a.type = json::requireString(map, u"type"_s);
    a.image = json::requireString(map, u"image"_s);
    a.isInline = json::requireBool(map, u"inline"_s);
    a.des = json::requireString(map, u"des"_s);
    a.link = json::requireString(map, u"link"_s);
    return a;
}

Update Update::fromMap(const QJsonObject &map) {
    Update u;
    u.forceUpdate = json::requireBool(map, u"forceUpdate"_s);
    u.hasUpdate = json::requireBool(map, u"hasUpdate"_s);
    u.text = json::requireString(map, u"text"_s);
    u.persiantext = json::requireString(map, u"persiantext"_s);
    return u;
}

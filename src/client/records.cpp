#include "catalogue/json_read.h"
#include "client/ads.h"
#include "client/news.h"
#include "client/update.h"

using namespace Qt::StringLiterals;

namespace {

// Server texts are laid out on the UI thread: a megabyte of text froze the window for
// minutes. Longer texts are cut (never inside a surrogate pair) and end with an ellipsis.
QString bounded(QString text, qsizetype limit) {
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit - 1;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    text.truncate(cut);
    text.append(QChar(0x2026));
    return text;
}

} // namespace

News News::fromJsonMap(const QJsonObject &map) {
    News n;
    n.id = json::requireInt(map, u"id"_s);
    n.title = bounded(json::requireString(map, u"title"_s), News::maxTitleLength);
    n.content = bounded(json::requireString(map, u"content"_s), News::maxContentLength);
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
    a.des = bounded(json::requireString(map, u"des"_s), Ads::maxDescriptionLength);
    a.link = json::requireString(map, u"link"_s);
    return a;
}

Update Update::fromMap(const QJsonObject &map) {
    Update u;
    u.forceUpdate = json::requireBool(map, u"forceUpdate"_s);
    u.hasUpdate = json::requireBool(map, u"hasUpdate"_s);
    u.text = bounded(json::requireString(map, u"text"_s), Update::maxTextLength);
    u.persiantext = bounded(json::requireString(map, u"persiantext"_s), Update::maxTextLength);
    return u;
}

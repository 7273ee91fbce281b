// The service's other records and pages (JSON): messages, promotions, the update answer,
// V2Ray configs and pages. Every reader is tried on every input; refusing is a FormatError,
// and what is accepted keeps the length bounds the window relies on.

#include "catalogue/errors.h"
#include "catalogue/v2ray_config.h"
#include "client/ads.h"
#include "client/news.h"
#include "client/update.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

template <typename Read> void tryRead(Read read) {
    try {
        read();
    } catch (const FormatError &) {
    }
}

// A text as read: within its bound, and a cut never splits a surrogate pair.
void checkBounded(const QString &text, const QJsonObject &map, const char *key, qsizetype limit) {
    FUZZ_CHECK(text.size() <= limit);
    FUZZ_CHECK(text.isValidUtf16() || !map.value(QLatin1String(key)).toString().isValidUtf16());
}

void checkConfig(const V2rayConfig &config) {
    FUZZ_CHECK(config.link == config.link.trimmed());
    FUZZ_CHECK(config.parsed == V2rayLink::parse(config.link));
    config.country(); // every card asks
}

void checkPage(const V2rayPage &page) {
    for (const V2rayConfig &config : page.items) {
        FUZZ_CHECK(!config.link.isEmpty());
        checkConfig(config);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size));
    const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    tryRead([&] { checkPage(V2rayPage::fromJson(value)); });
    if (!doc.isObject())
        return 0;
    const QJsonObject map = doc.object();
    tryRead([&] {
        const News news = News::fromJsonMap(map);
        checkBounded(news.title, map, "title", News::maxTitleLength);
        checkBounded(news.content, map, "content", News::maxContentLength);
    });
    tryRead([&] { checkBounded(Ads::fromJsonMap(map).des, map, "des", Ads::maxDescriptionLength); });
    tryRead([&] {
        const Update update = Update::fromMap(map);
        checkBounded(update.text, map, "text", Update::maxTextLength);
        checkBounded(update.persiantext, map, "persiantext", Update::maxTextLength);
    });
    tryRead([&] { checkConfig(V2rayConfig::fromMap(map)); });
    return 0;
}

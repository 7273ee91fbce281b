// The V2Ray share-link parser and the JSON client configuration reader behind it: a text
// from the catalogue or the clipboard becomes the summary a card and the history show.

#include "catalogue/display_text.h"
#include "catalogue/v2ray_link.h"
#include "fuzz_support.h"

#include <algorithm>

namespace {

bool hasBidiControl(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isBidiControl(c.unicode()); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::text(data, size);
    const V2rayLink link = V2rayLink::parse(text);
    // Everything a card and a history entry draw.
    const QString history = link.historyLabel();
    link.typeLabel();
    link.isUdp();
    FUZZ_CHECK(!hasBidiControl(link.host) && !hasBidiControl(link.name));
    FUZZ_CHECK(link.shortEndpoint().isValidUtf16() || !link.host.isValidUtf16() || !link.port.isValidUtf16());

    // A text recognised as a profile reads the same as the always-succeeding parse.
    if (const std::optional<V2rayLink> tried = V2rayLink::tryParse(text))
        FUZZ_CHECK(*tried == link);
    if (const std::optional<QString> scheme = V2rayLink::schemeOf(text))
        FUZZ_CHECK(*scheme == scheme->toLower() && *scheme == scheme->trimmed());
    FUZZ_CHECK(V2rayLink::fitsInQr(text) == (text.toUtf8().size() <= 2500));
    return 0;
}

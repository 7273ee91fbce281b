// Country detection from the service's hint and a profile's display name. The input is
// "<hint>\n<name>"; without a newline it is the name alone.

#include "catalogue/v2ray_country.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::text(data, size);
    const qsizetype newline = text.indexOf(u'\n');
    const QString hint = newline < 0 ? QString() : text.left(newline);
    const QString name = newline < 0 ? text : text.mid(newline + 1);

    const std::optional<V2rayCountry> country = V2rayCountry::detect(hint, name);
    if (country) {
        // An upper-case two-letter code, so the card can always draw its flag.
        FUZZ_CHECK(country->code.size() == 2);
        for (const QChar c : country->code)
            FUZZ_CHECK(c >= u'A' && c <= u'Z');
        FUZZ_CHECK(country->flag().size() == 4);
        FUZZ_CHECK(!country->nameFor(QStringLiteral("fa")).isEmpty());
    }
    V2rayCountry::flagFor(name.left(4));
    return 0;
}

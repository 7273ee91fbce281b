// The label a history entry is recorded and shown with, from any profile link.

#include "activity/link_label.h"
#include "fuzz_support.h"
#include "i18n/app_translations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString url = fuzz::text(data, size);
    // Recorded while the interface was Persian, shown after a switch to English: a worded
    // label is read again in English, any other is shown as recorded, and either way it is
    // what English would have recorded.
    AppTranslations::setLanguage(QStringLiteral("fa"));
    const QString recorded = labelForUrl(url);
    AppTranslations::setLanguage(QStringLiteral("en"));
    const QString now = labelForUrl(url);
    FUZZ_CHECK(!now.isEmpty());
    FUZZ_CHECK(shownLabel(recorded, url) == now);
    FUZZ_CHECK(shownLabel(now, url) == now);

    if (url.startsWith(QLatin1String("tg://")))
        FUZZ_CHECK(!isV2rayProfile(url));
    else
        isV2rayProfile(url);
    return 0;
}

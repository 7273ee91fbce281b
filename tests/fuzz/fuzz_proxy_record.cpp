// MTProto proxy records and pages as the service sends them (JSON), and the tg://proxy link
// built from each record: whatever a record holds, the link carries exactly its server, port
// and secret, once each.

#include "catalogue/display_text.h"
#include "catalogue/errors.h"
#include "catalogue/mtproto_secret.h"
#include "catalogue/proxy.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace {

void checkLink(const Proxy &proxy) {
    for (const QChar c : proxy.address)
        FUZZ_CHECK(!isBidiControl(c.unicode()));
    const QString link = proxy.tgLink();
    // Lone surrogates cannot travel in UTF-8 at all; every other text must come back.
    if (!proxy.address.isValidUtf16() || !proxy.port.isValidUtf16() || !proxy.secret.isValidUtf16())
        return;
    const QUrl url(link);
    FUZZ_CHECK(url.isValid() && url.scheme() == QLatin1String("tg") && !url.hasFragment());
    const QUrlQuery query(url);
    FUZZ_CHECK(query.queryItems().size() == 3);
    FUZZ_CHECK(query.allQueryItemValues(QStringLiteral("server"), QUrl::FullyDecoded) ==
               QStringList{proxy.address});
    FUZZ_CHECK(query.allQueryItemValues(QStringLiteral("port"), QUrl::FullyDecoded) ==
               QStringList{proxy.port});
    FUZZ_CHECK(query.allQueryItemValues(QStringLiteral("secret"), QUrl::FullyDecoded) ==
               QStringList{normalizeMtprotoSecret(proxy.secret)});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size));
    try {
        ProxyPage page;
        if (doc.isArray()) {
            page = ProxyPage::fromArray(doc.array());
        } else if (doc.isObject()) {
            try {
                checkLink(Proxy::fromMap(doc.object()));
            } catch (const FormatError &) {
            }
            page = ProxyPage::fromMap(doc.object());
        }
        for (const Proxy &proxy : page.items)
            checkLink(proxy);
    } catch (const FormatError &) {
        // The strict readers refuse by throwing; anything else escaping is a finding.
    }
    // The same three values given directly, as the submit and favourite paths do.
    const QStringList parts = fuzz::text(data, size).split(u'\n');
    if (parts.size() == 3) {
        Proxy proxy;
        proxy.address = withoutBidiControls(parts[0]);
        proxy.port = parts[1];
        proxy.secret = parts[2];
        checkLink(proxy);
    }
    parseIsoDateTime(fuzz::text(data, size));
    return 0;
}

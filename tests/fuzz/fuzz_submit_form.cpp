// The submit form's checks on a pasted proxy link: what it accepts is what it sends.

#include "controllers/submit_proxy_form.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::ensureApp();
    const QString text = fuzz::text(data, size);
    const std::optional<ParsedProxyLink> parsed = SubmitProxyForm::_parseLink(text);
    if (parsed) {
        FUZZ_CHECK(SubmitProxyForm::_correctIP(parsed->server) ||
                   SubmitProxyForm::_correctDomain(parsed->server));
        FUZZ_CHECK(SubmitProxyForm::_correctPort(parsed->port));
        const int port = parsed->port.toInt();
        FUZZ_CHECK(port >= 1 && port <= 65535 && QString::number(port) == parsed->port);
    }
    // The Send button and the field's decoration follow the same check.
    SubmitProxyForm form;
    form.setLink(text);
    FUZZ_CHECK(form.valid() == parsed.has_value());
    const SubmitProxyForm::LinkState expected = text.trimmed().isEmpty() ? SubmitProxyForm::LinkState::Empty
                                                : parsed                 ? SubmitProxyForm::LinkState::Valid
                                                         : SubmitProxyForm::LinkState::Invalid;
    FUZZ_CHECK(form.linkState() == expected);

    // The same text as each field on its own.
    SubmitProxyForm::_correctIP(text);
    SubmitProxyForm::_correctDomain(text);
    SubmitProxyForm::_correctPort(text);
    return 0;
}

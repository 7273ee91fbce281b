/*
 * Proxy pages are delegated whole to the shared connection, while a V2Ray page is put together
 * here: form fields, then a POST, then payload decoding, then parsing.
 */
#include "client/pages.h"

#include "client/http_connection.h"

using namespace Qt::StringLiterals;

namespace {

FormFields v2rayPageFields(int page, int perPage, ProxySort sort) {
    return {{u"page"_s, QString::number(page)},
            {u"per_page"_s, QString::number(perPage)},
            {u"sort"_s, v2rayServerSort(sort)}};
}

// The fields are taken by value so the coroutine frame owns them; a reference to the temporary
// built in fetchV2rayPage could dangle once this suspends.
QCoro::Task<V2rayPage> fetchV2rayPageWith(FormFields fields) {
    const QJsonValue data =
        co_await httpConnection::con()->_post(QString::fromLatin1("v2ray"), std::move(fields));
    const QJsonValue payload = co_await httpConnection::_decodeProxyPayload(data);
    co_return V2rayPage::fromJson(payload);
}

} // namespace

QCoro::Task<ProxyPage> fetchProxyPage(const QString &kind, int page) {
    return httpConnection::con()->fetchProxyPage(kind, page);
}

QString v2rayServerSort(ProxySort sort) {
    return sort == ProxySort::score ? QStringLiteral("score") : QStringLiteral("time");
}

QCoro::Task<V2rayPage> fetchV2rayPage(int page, int perPage, ProxySort sort) {
    // (Literals stay out of the coroutine body: g++ 12 rejects QStringLiteral in one.)
    return fetchV2rayPageWith(v2rayPageFields(page, perPage, sort));
}

#pragma once

#include "catalogue/proxy.h"
#include "catalogue/v2ray_config.h"

#include <QCoroTask>
#include <QString>

// The catalogue's list pages as the service serves them; the records only decode.

// One page of the `my` or `our` list, fetched through httpConnection::con().
QCoro::Task<ProxyPage> fetchProxyPage(const QString &kind, int page);

// The order the service is asked for: score for score, time for time and ping.
QString v2rayServerSort(ProxySort sort);

// One page of the V2Ray list from the service, decrypted when the payload is encrypted.
// Throws the service client's ApiException, or FormatError for an undecryptable payload or a
// page of the wrong shape.
QCoro::Task<V2rayPage> fetchV2rayPage(int page, int perPage, ProxySort sort);

#pragma once

#include <QString>

// The service client's error record. `code` is a short snake_case identifier: one of
// network_error, bad_response, no_device_key, registration_failed, or the service's own
// code (for example duplicate_vote); `message` is an English explanation.
struct ApiException {
    QString code;
    QString message;

    QString toString() const {
        return QStringLiteral("ApiException(") + code + QStringLiteral("): ") + message;
    }
};

#pragma once

#include <QString>

#include <exception>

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

// The text of a caught failure for the developer log: an ApiException's text form, a
// standard exception's what(), or "unknown error".
inline QString describeError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

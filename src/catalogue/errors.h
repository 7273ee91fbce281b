#pragma once

#include <QString>

#include <stdexcept>

// Failures that are not failures of an HTTP exchange: malformed records or payloads
// (a missing or mistyped key, bad Base64, text that is not UTF-8 or not JSON).
struct FormatError : std::runtime_error {
    explicit FormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// A sealed message whose tag does not verify under the key (wrong key, altered bytes).
struct AuthenticationError : std::runtime_error {
    explicit AuthenticationError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

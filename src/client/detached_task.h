#pragma once

#include "client/api_exception.h"
#include "platform/log_categories.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <exception>
#include <utility>

// Logs the failure being handled, in a catch block, as "<what> failed: <reason>" at debug
// level: the caller goes on as its design says, and the failure is still on record for
// anyone who turns the category on (QT_LOGGING_RULES="ombrel.*.debug=true").
inline void logFailure(QMessageLogger::CategoryFunction category, const char *what) {
    qCDebug(category).noquote() << what << "failed:" << describeError(std::current_exception());
}

namespace detail {
template <typename T>
QCoro::Task<> runToEnd(QCoro::Task<T> task, QMessageLogger::CategoryFunction category, const char *what) {
    try {
        co_await std::move(task);
    } catch (...) {
        logFailure(category, what);
    }
}
} // namespace detail

// Lets a started task run to its end with nobody waiting for it: its result changes nothing
// for the user, and its failure is only logged (see logFailure). `what` must be a literal.
template <typename T>
void runDetached(QCoro::Task<T> task, QMessageLogger::CategoryFunction category, const char *what) {
    detail::runToEnd(std::move(task), category, what);
}

#pragma once

#include "client/api_exception.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Runs a coroutine to its end inside a local event loop and keeps its result or failure.
// A task still running after `safetyMs` is left unfinished (finished == false) so that a
// broken test fails instead of hanging; it is a safety net, not a timing check.
template <typename T> struct TaskOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Value> value;
    std::exception_ptr error;
    bool finished = false;

    bool ok() const { return finished && !error; }

    std::optional<ApiException> apiError() const {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const ApiException &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }

    // The failure's type-independent text, for messages.
    QString errorText() const {
        if (!error)
            return QStringLiteral("<no error>");
        try {
            std::rethrow_exception(error);
        } catch (const ApiException &e) {
            return e.toString();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
        }
        return QStringLiteral("<unknown failure>");
    }

    // True when the task failed with something other than ApiException.
    template <typename E> bool failedWith() const {
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const E &) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

namespace detail {
template <typename T>
QCoro::Task<> driveTask(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> out, QPointer<QEventLoop> loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value = true;
        } else {
            out->value = co_await std::move(task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
    if (loop)
        loop->quit();
}
} // namespace detail

template <typename T> TaskOutcome<T> runTask(QCoro::Task<T> task, int safetyMs = 30000) {
    auto out = std::make_shared<TaskOutcome<T>>();
    QEventLoop loop;
    detail::driveTask<T>(std::move(task), out, QPointer<QEventLoop>(&loop));
    if (!out->finished) {
        QTimer::singleShot(safetyMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *out;
}

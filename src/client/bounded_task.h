#pragma once

#include "client/detached_task.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

// Signals the end of a task that is awaited with a time limit.
class TaskBeacon : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void fired();
};

namespace detail {
template <typename T>
QCoro::Task<> relayTask(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out,
                        std::shared_ptr<bool> done, QPointer<TaskBeacon> beacon) {
    try {
        *out = co_await std::move(task);
    } catch (...) {
        // A failed task counts like one that gave no result.
        logFailure(lcClient, "a task awaited within a time limit");
    }
    *done = true;
    if (beacon)
        Q_EMIT beacon->fired();
}
} // namespace detail

// Waits for `task` at most `limit`; none when it failed or did not end in time. A task
// that ends later runs to its end unobserved.
template <typename T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    auto beacon = std::make_unique<TaskBeacon>();
    auto out = std::make_shared<std::optional<T>>();
    auto done = std::make_shared<bool>(false);
    detail::relayTask<T>(std::move(task), out, done, QPointer<TaskBeacon>(beacon.get()));
    if (!*done)
        co_await qCoro(beacon.get(), &TaskBeacon::fired, limit);
    co_return *done ? *out : std::nullopt;
}

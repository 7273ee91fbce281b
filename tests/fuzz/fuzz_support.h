#pragma once

// Shared by the fuzz targets: each defines LLVMFuzzerTestOneInput over one reader of
// outside input. libFuzzer drives them in the fuzzing build; replay_main.cpp feeds them the
// kept corpus in the normal build.

#include <QCoreApplication>
#include <QString>

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <utility>

namespace fuzz {

inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message) {
    // Warnings about hostile input are expected by the million; a fatal one is a finding.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

// Timers, sockets and coroutines need an application object; one per process.
inline void ensureApp() {
    if (QCoreApplication::instance())
        return;
    qInstallMessageHandler(quietMessages);
    static int argc = 1;
    static char name[] = "ombrel-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

inline QString text(const uint8_t *data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

namespace detail {

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error) {
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr *error) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

} // namespace detail

// Runs a task to its end in a nested event loop and gives its result or throws its
// exception. (QCoro::waitFor of Debian's QCoro never returns when the task throws.)
template <typename T> T wait(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), &result, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void wait(QCoro::Task<> task) {
    std::exception_ptr error;
    QCoro::waitFor(detail::settle(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace fuzz

// A documented property that the input broke: stop, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);         \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

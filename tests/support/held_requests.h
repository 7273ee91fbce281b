#pragma once

#include "client/api_exception.h"

#include <QCoroTask>
#include <QTest>

#include <coroutine>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Requests whose answers the test hands out one by one: `request` suspends until `reply` or
// `fail`, which resume the waiting caller synchronously, so every step of a load can be
// observed. `Args` is what a request was made with; its fields are readable on `at(i)`.
template <class Answer, class Args> class HeldRequests {
public:
    HeldRequests() = default;
    HeldRequests(const HeldRequests &) = delete;
    HeldRequests &operator=(const HeldRequests &) = delete;
    // What is still held fails as an unreachable service would, so no caller stays suspended
    // (and its coroutine frame alive) after the test: a caller whose owner is gone must stop.
    ~HeldRequests() {
        // By index: a resumed caller may ask again, and that request is failed too.
        for (std::size_t i = 0; i < m_requests.size(); ++i) {
            const std::shared_ptr<Request> r = m_requests[i];
            if (auto h = std::exchange(r->waiter, {})) {
                r->failed = true;
                h.resume();
            }
        }
    }

    struct Request : Args {
        std::optional<Answer> answer;
        bool failed = false;
        std::coroutine_handle<> waiter;
    };

    int count() const { return int(m_requests.size()); }
    const Request &at(int i) const { return *m_requests.at(i); }
    bool waiting(int i) const { return bool(m_requests.at(i)->waiter); }

    void reply(int i, Answer answer) {
        m_requests.at(i)->answer = std::move(answer);
        resume(i);
    }
    // Fails request i as an unreachable service would.
    void fail(int i) {
        m_requests.at(i)->failed = true;
        resume(i);
    }

    QCoro::Task<Answer> request(Args args) {
        auto r = std::make_shared<Request>();
        static_cast<Args &>(*r) = std::move(args);
        m_requests.push_back(r);
        co_await Await{r.get()};
        if (r->failed)
            throw ApiException{QString::fromLatin1("network_error"), QString::fromLatin1("offline")};
        co_return *r->answer;
    }

private:
    // Holds a plain pointer: g++ 12 may destroy a co_await operand's temporaries twice.
    struct Await {
        Request *r;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { r->waiter = h; }
        void await_resume() const noexcept {}
    };

    void resume(int i) {
        auto h = std::exchange(m_requests.at(i)->waiter, {});
        QVERIFY(h);
        h.resume();
    }

    std::vector<std::shared_ptr<Request>> m_requests;
};

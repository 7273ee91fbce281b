#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// Outcome of one timed HEAD request.
struct LatencyResult {
    bool ok = false;
    std::optional<int> latencyMs; // none when not ok

    // The grade's text key: health.unreachable, or health.excellent/good/fair/slow (with {ms}).
    QString gradeKey() const;

    static LatencyResult answered(int ms) { return LatencyResult{true, ms}; }
    // The one failed result: no answer in time, for whatever reason.
    static const LatencyResult failed;

    bool operator==(const LatencyResult &) const = default;
};

// Times how long a server takes to answer a HEAD request with its headers. Holds no state
// between probes; each probe has its own client, closed when the probe ends.
class LatencyTester {
public:
    struct Bounds {
        std::chrono::milliseconds open{6000};     // connecting and sending the request
        std::chrono::milliseconds response{6000}; // from the request sent to the headers
    };

    LatencyTester();
    explicit LatencyTester(Bounds bounds) : m_bounds(bounds) {}

    static LatencyTester &instance();

    Bounds bounds() const { return m_bounds; }
    void setBounds(Bounds bounds) { m_bounds = bounds; }

    // Never fails. Any HTTP status is an answer; a URL without a host fails at once.
    QCoro::Task<LatencyResult> probeUrl(QString url) const;

private:
    Bounds m_bounds;
};

#pragma once

#include "base/service_locator.h"
#include "quality/latency_tester.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

// The grade in the current language: Unreachable, or Excellent/Good/Fair/Slow with the time.
QString latencyLabel(const LatencyResult &result);

// Whether the catalogue service in use answers, and how fast: the outcome of the latest
// finished check of its base address. One check at a time.
class ConnectionHealthController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    Q_PROPERTY(bool ok READ ok NOTIFY resultChanged)
    // -1 when there is no result or no answer.
    Q_PROPERTY(int latencyMs READ latencyMs NOTIFY resultChanged)
    // The result's grade in the current language; empty before the first check.
    Q_PROPERTY(QString label READ label NOTIFY resultChanged)
public:
    // `tester` (not owned) defaults to LatencyTester::instance().
    explicit ConnectionHealthController(LatencyTester *tester = nullptr, QObject *parent = nullptr);

    static ConnectionHealthController *to() { return ServiceLocator::find<ConnectionHealthController>(); }

    // Start hook: runs one check without waiting for it.
    void onInit();

    // Probes the service's base address and keeps the outcome; returns at once when a
    // check is already under way.
    QCoro::Task<> check();
    Q_INVOKABLE void startCheck() { check(); }

    std::optional<LatencyResult> result() const { return m_result; }
    bool checking() const { return m_checking; }
    bool hasResult() const { return m_result.has_value(); }
    bool ok() const { return m_result && m_result->ok; }
    int latencyMs() const { return m_result && m_result->latencyMs ? *m_result->latencyMs : -1; }
    QString label() const { return m_result ? latencyLabel(*m_result) : QString(); }

Q_SIGNALS:
    void checkingChanged();
    void resultChanged();

private:
    void setChecking(bool checking);

    LatencyTester *m_tester;
    std::optional<LatencyResult> m_result;
    bool m_checking = false;
};

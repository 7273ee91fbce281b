#include "quality/latency_tester.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

const LatencyResult LatencyResult::failed{};

QString LatencyResult::gradeKey() const {
    if (!ok)
        return QStringLiteral("health.unreachable");
    const int ms = latencyMs.value_or(0);
    return ms <= 120   ? QStringLiteral("health.excellent")
           : ms <= 300 ? QStringLiteral("health.good")
           : ms <= 700 ? QStringLiteral("health.fair")
                       : QStringLiteral("health.slow");
}

LatencyTester::LatencyTester() : m_bounds(Bounds{}) {}

LatencyTester &LatencyTester::instance() {
    static LatencyTester tester;
    return tester;
}

QCoro::Task<LatencyResult> LatencyTester::probeUrl(QString url) const {
    const QUrl target(url, QUrl::TolerantMode);
    if (!target.isValid() || target.host().isEmpty())
        co_return LatencyResult::failed;

    QElapsedTimer clock;
    clock.start();

    // Owned by the event loop's deferred deletion: the last signals of a reply may still be
    // on their way out when this coroutine ends.
    auto *client = new QNetworkAccessManager();
    auto *openBound = new QTimer(client);
    auto *responseBound = new QTimer(client);
    openBound->setSingleShot(true);
    responseBound->setSingleShot(true);

    QNetworkRequest request(target);
    // The first answer is what is timed, whatever its status; a redirect is an answer too.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = client->head(request);

    std::optional<qint64> elapsed;
    // The clock stops at the headers. A HEAD answer has no body, so the reply finishes right
    // after; the bound still running guards a server that keeps the exchange open.
    const auto watch =
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, &elapsed, &clock] {
            if (!elapsed && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                elapsed = clock.elapsed();
        });
    QObject::connect(reply, &QNetworkReply::requestSent, responseBound, [openBound, responseBound] {
        openBound->stop();
        if (!responseBound->isActive())
            responseBound->start();
    });
    QObject::connect(openBound, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(responseBound, &QTimer::timeout, reply, &QNetworkReply::abort);
    openBound->start(m_bounds.open);
    responseBound->setInterval(m_bounds.response);

    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    // A reply that ends normally may carry its status only now.
    if (!elapsed && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        elapsed = clock.elapsed();

    QObject::disconnect(watch);
    openBound->stop();
    responseBound->stop();
    client->deleteLater();

    co_return elapsed ? LatencyResult::answered(int(*elapsed)) : LatencyResult::failed;
}

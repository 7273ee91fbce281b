/*
 * Answers web image GETs from a disk cache, and downloads and stores those it cannot serve from
 * there. The factory builds a manager that turns each http or https GET into a BoundedImageReply
 * and leaves other requests to Qt. A reply starts from the event loop, tries the cache, then runs
 * one HttpExchange per redirect hop, and ends in either deliver or finishWith. The deadline and
 * the redirect count belong to the reply, so all hops share them.
 */
#include "image_cache.h"

#include "client/http_exchange.h"

#include <QAbstractNetworkCache>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

bool isWeb(const QUrl &url) {
    // QUrl keeps schemes in lower case, so an exact comparison is enough.
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// One image: from the cache when it holds the address, else downloaded with HttpExchange
// and stored in the cache. Finishes asynchronously, like every QNetworkReply.
class BoundedImageReply : public QNetworkReply {
public:
    BoundedImageReply(const QNetworkRequest &request, QAbstractNetworkCache *cache,
                      std::chrono::milliseconds bound, QObject *parent)
        : QNetworkReply(parent), m_cache(cache), m_deadline(bound) {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // Queued so that the caller has the reply and can connect to its signals first; called
        // directly, a cache hit would emit finished() from inside the constructor.
        QMetaObject::invokeMethod(
            this, [this] { begin(); }, Qt::QueuedConnection);
    }
    ~BoundedImageReply() override { dropExchange(); }

    void abort() override {
        if (isFinished())
            return;
        dropExchange();
        finishWith(OperationCanceledError, QStringLiteral("Operation canceled"));
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 n = qMin(maxSize, m_data.size() - m_pos);
        // -1 tells the reader that the data has ended, 0 that nothing has arrived yet.
        if (n <= 0)
            return isFinished() ? -1 : 0;
        memcpy(data, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }

private:
    void begin() {
        // abort() may already have finished the reply while this call was waiting in the queue.
        if (isFinished())
            return;
        if (m_cache) {
            if (QIODevice *cached = m_cache->data(url())) {
                // Reading one byte past the limit tells an oversized entry from one exactly at the
                // limit. An oversized entry counts as a miss and is fetched again. The device
                // belongs to the caller of data(), hence the delete.
                const QByteArray bytes = cached->read(ImageCacheFactory::maximumImageBytes + 1);
                delete cached;
                if (bytes.size() <= ImageCacheFactory::maximumImageBytes) {
                    const auto headers = m_cache->metaData(url()).rawHeaders();
                    QByteArray type;
                    for (const auto &[name, value] : headers)
                        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                            type = value;
                    deliver(200, type, bytes);
                    return;
                }
            }
        }
        fetch(url());
    }

    void fetch(const QUrl &address) {
        dropExchange();
        m_exchange =
            new HttpExchange("GET", address, {}, {}, m_deadline, ImageCacheFactory::maximumImageBytes, this);
        // The hop's own address is captured because url() stays at the original one, while a
        // relative redirect must resolve against the hop that sent it.
        connect(m_exchange, &HttpExchange::finished, this, [this, address] { onFetched(address); });
        m_exchange->start();
    }

    void onFetched(const QUrl &address) {
        // Copied out first, since dropExchange() clears m_exchange.
        const HttpExchange::Result result = m_exchange->result();
        dropExchange();
        if (!result.error.isEmpty()) {
            // The error text decides the code: one containing "within" is reported as a timeout,
            // so a change to the wording in HttpExchange matters here.
            finishWith(result.error.contains(QLatin1String("within")) ? TimeoutError : UnknownNetworkError,
                       result.error);
            return;
        }
        const int s = result.status;
        if ((s == 301 || s == 302 || s == 303 || s == 307 || s == 308) &&
            m_redirects < ImageCacheFactory::maximumRedirects) {
            const QUrl next = address.resolved(QUrl::fromEncoded(result.location));
            // Same scheme or up to https only.
            if (isWeb(next) &&
                (next.scheme() == address.scheme() || next.scheme() == QLatin1String("https"))) {
                ++m_redirects;
                fetch(next);
                return;
            }
        }
        // A redirect that was not followed, because the limit was reached or the target was
        // refused, also ends here, as ProtocolUnknownError.
        if (s < 200 || s > 299) {
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, s);
            finishWith(s == 404 ? ContentNotFoundError : ProtocolUnknownError,
                       QStringLiteral("Image request answered with status %1").arg(s));
            return;
        }
        store(result.contentType, result.body);
        deliver(s, result.contentType, result.body);
    }

    void store(const QByteArray &type, const QByteArray &body) {
        if (!m_cache)
            return;
        QNetworkCacheMetaData meta;
        // Stored under the address first asked for, not the last hop's, so the next request finds
        // the image without repeating the redirects.
        meta.setUrl(url());
        meta.setSaveToDisk(true);
        if (!type.isEmpty())
            meta.setRawHeaders({{"Content-Type", type}});
        // A null device means the cache declines the entry; the image is still delivered. The
        // device stays the cache's own, and insert() commits it.
        if (QIODevice *out = m_cache->prepare(meta)) {
            out->write(body);
            m_cache->insert(out);
        }
    }

    void deliver(int status, const QByteArray &type, const QByteArray &body) {
        m_data = body;
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        if (!type.isEmpty())
            setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(type));
        setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        Q_EMIT metaDataChanged();
        Q_EMIT downloadProgress(body.size(), body.size());
        // Data, headers and the finished flag are set before readyRead, so a handler that reads
        // everything at once gets the whole body and then -1.
        setFinished(true);
        Q_EMIT readyRead();
        Q_EMIT finished();
    }

    void finishWith(NetworkError code, const QString &text) {
        setError(code, text);
        setFinished(true);
        Q_EMIT errorOccurred(code);
        Q_EMIT finished();
    }

    // Safe to call without an exchange. Deletion is deferred because onFetched() gets here from
    // within the exchange's own finished signal.
    void dropExchange() {
        if (!m_exchange)
            return;
        m_exchange->cancel();
        m_exchange->disconnect(this);
        m_exchange->deleteLater();
        m_exchange = nullptr;
    }

    // Becomes null if the cache is destroyed before the reply; the null checks then skip both
    // lookup and storing.
    QPointer<QAbstractNetworkCache> m_cache;
    QDeadlineTimer m_deadline;
    HttpExchange *m_exchange = nullptr;
    int m_redirects = 0;
    QByteArray m_data;
    qint64 m_pos = 0;
};

// Images at a promotion's address do not change, so a copy on disk is used even when the
// server's headers call it stale: no second download, and the image shows offline.
class CachingManager : public QNetworkAccessManager {
public:
    CachingManager(std::chrono::milliseconds bound, QObject *parent)
        : QNetworkAccessManager(parent), m_bound(bound) {}

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *data) override {
        // The cache is passed on by hand because these replies bypass Qt's own cache handling.
        if (op == GetOperation && isWeb(original.url()))
            return new BoundedImageReply(original, cache(), m_bound, this);
        return QNetworkAccessManager::createRequest(op, original, data);
    }

private:
    std::chrono::milliseconds m_bound;
};

} // namespace

QString ImageCacheFactory::cacheDirectory() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored like an unset one, as it would depend on the working
    // directory. With home /home/me the result is /home/me/.cache/ombrel/images.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return QDir::cleanPath(base + QStringLiteral("/ombrel/images"));
}

QNetworkAccessManager *ImageCacheFactory::create(QObject *parent) {
    auto *manager = new CachingManager(m_timeout, parent);
    // The cache is a child of the manager and goes with it; the manager itself belongs to
    // `parent`, or to the caller when that is null.
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(cacheDirectory());
    cache->setMaximumCacheSize(maximumCacheSize);
    manager->setCache(cache);
    return manager;
}

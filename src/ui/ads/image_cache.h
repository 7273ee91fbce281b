#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

#include <chrono>

// Network access for QML (promotion images and any other network image) through an on-disk
// cache, so an image is fetched once and then shown from disk. Install on an
// engine with engine.setNetworkAccessManagerFactory(new ImageCacheFactory) before loading.
// Downloads go through the service client's own exchange (no headers beyond Host, nothing
// resent), bounded in size and time like the service's answers: a server sending an
// endless or huge image costs a few megabytes, and its connection is closed at once.
class ImageCacheFactory : public QQmlNetworkAccessManagerFactory {
public:
    // Upper bound of the cache; the oldest files are dropped beyond it.
    static constexpr qint64 maximumCacheSize = 50 * 1024 * 1024;
    // Larger images are refused, whatever the server announces.
    static constexpr qint64 maximumImageBytes = 5 * 1024 * 1024;
    static constexpr std::chrono::milliseconds defaultImageTimeout{25000};
    static constexpr int maximumRedirects = 3;

    // $XDG_CACHE_HOME/ombrel/images, or ~/.cache/ombrel/images when XDG_CACHE_HOME is unset
    // or not an absolute path.
    static QString cacheDirectory();

    // The bound on one image download, redirects included; tests shorten it.
    void setImageTimeout(std::chrono::milliseconds bound) { m_timeout = bound; }

    // May be called from the engine's loader threads: each call makes its own manager.
    QNetworkAccessManager *create(QObject *parent) override;

private:
    std::chrono::milliseconds m_timeout = defaultImageTimeout;
};

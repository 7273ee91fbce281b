#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

// Network access for QML (promotion images and any other network image) through an on-disk
// cache, so an image is fetched once and then shown from disk. Install on an
// engine with engine.setNetworkAccessManagerFactory(new ImageCacheFactory) before loading.
class ImageCacheFactory : public QQmlNetworkAccessManagerFactory {
public:
    // Upper bound of the cache; the oldest files are dropped beyond it.
    static constexpr qint64 maximumCacheSize = 50 * 1024 * 1024;

    // $XDG_CACHE_HOME/ombrel/images, or ~/.cache/ombrel/images when XDG_CACHE_HOME is unset
    // or not an absolute path.
    static QString cacheDirectory();

    // May be called from the engine's loader threads: each call makes its own manager.
    QNetworkAccessManager *create(QObject *parent) override;
};

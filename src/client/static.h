#pragma once

#include "catalogue/proxy.h"
#include "client/ads.h"
#include "client/news.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Process-wide run-time state; never persisted, never instantiated.
struct Static {
    // Built-in catalogue base addresses, each "https://" + host + "/".
    static QStringList ip;
    // Addresses of the encrypted-domain file.
    static QStringList aux;
    // The server base address in use; ends in "/". Starts as ip[0].
    static QString baseUrl;

    static QList<Ads> ads;
    static QList<Proxy> rewardPr;
    static QList<News> news;

    static bool hasUpdate;
    static std::optional<QString> updateText;
    static std::optional<QString> updateTextFa;

    static QStringList builtInIp();
    static QStringList builtInAux();
    // Back to the initial values (tests).
    static void reset();
};

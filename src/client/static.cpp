/*
 * Holds the process-wide state with its starting values, taken from the build settings, and can
 * restore them.
 */
#include "client/static.h"

#include "build_settings.h"

QStringList Static::builtInIp() {
    QStringList out;
    for (const QString &host : BuildSettings::catalogueHosts())
        out << QStringLiteral("https://") + host + QLatin1Char('/');
    return out;
}

QStringList Static::builtInAux() {
    return BuildSettings::domainFileUrls();
}

QStringList Static::ip = Static::builtInIp();
QStringList Static::aux = Static::builtInAux();
// Must stay below the definition of ip: statics in one source file are initialised in order, and
// this reads the first address. value(0) gives an empty string when there are no hosts.
QString Static::baseUrl = Static::ip.value(0);
QList<Ads> Static::ads;
QList<Proxy> Static::rewardPr;
QList<News> Static::news;
bool Static::hasUpdate = false;
std::optional<QString> Static::updateText;
std::optional<QString> Static::updateTextFa;

void Static::reset() {
    ip = builtInIp();
    aux = builtInAux();
    baseUrl = ip.value(0);
    ads.clear();
    rewardPr.clear();
    news.clear();
    hasUpdate = false;
    updateText.reset();
    updateTextFa.reset();
}

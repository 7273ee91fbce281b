#include "catalogue/mtproto_secret.h"

#include <QRegularExpression>

QString normalizeMtprotoSecret(const QString &secret) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]+$"));
    if (secret.size() == 34 && secret.startsWith(QLatin1String("ee"), Qt::CaseInsensitive) &&
        hex.match(secret).hasMatch())
        return secret.mid(2);
    return secret;
}

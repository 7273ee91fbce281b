#include "catalogue/mtproto_secret.h"

#include <QRegularExpression>

QString normalizeMtprotoSecret(const QString &secret) {
    // Anchored on the whole text: "$" alone would also match before a final newline.
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]+")));
    if (secret.size() == 34 && secret.startsWith(QLatin1String("ee"), Qt::CaseInsensitive) &&
        hex.match(secret).hasMatch())
        return secret.mid(2);
    return secret;
}

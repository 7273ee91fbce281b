#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace catalogue_service {

// Small PNG pictures for the demo promotions, drawn at start so nothing binary is committed.
// Keys are file names such as "promo-home-1.png".
QHash<QString, QByteArray> promoImages();

} // namespace catalogue_service

/*
 * Draws four small banner pictures in memory and hands them back as PNG bytes keyed by file name.
 * Each one is computed pixel by pixel from two corner colours and a seed that shifts the discs,
 * then encoded through an in-memory buffer. Nothing is cached here, so another call of promoImages
 * draws and encodes the set again.
 */
#include "promo_images.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <cmath>

namespace catalogue_service {

namespace {

// A diagonal two-colour gradient with a few soft discs; pixel arithmetic only, so it
// needs no font or window system.
QByteArray drawPng(QColor from, QColor to, int seed) {
    const int w = 640, h = 260;
    QImage image(w, h, QImage::Format_RGB32);
    struct Disc {
        double x, y, r;
    };
    // The seed moves the first disc right and the second down; the third stays put. Seed 2 gives x
    // = 640 * 0.35 = 224 and y = 260 * 0.65 = 169.
    const Disc discs[] = {{w * (0.15 + 0.1 * seed), h * 0.3, 70.0},
                          {w * 0.7, h * (0.55 + 0.05 * seed), 110.0},
                          {w * 0.45, h * 0.9, 50.0}};
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double t = (double(x) / w + double(y) / h) / 2.0;
            double r = from.redF() + (to.redF() - from.redF()) * t;
            double g = from.greenF() + (to.greenF() - from.greenF()) * t;
            double b = from.blueF() + (to.blueF() - from.blueF()) * t;
            for (const Disc &d : discs) {
                const double dist = std::hypot(x - d.x, y - d.y);
                if (dist < d.r) {
                    const double glow = 0.18 * (1.0 - dist / d.r);
                    // Moves the channel part of the way to white, so overlapping discs cannot push
                    // it past 1 and the conversion to 0..255 stays in range.
                    r += (1.0 - r) * glow;
                    g += (1.0 - g) * glow;
                    b += (1.0 - b) * glow;
                }
            }
            line[x] = qRgb(int(r * 255), int(g * 255), int(b * 255));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

QHash<QString, QByteArray> promoImages() {
    return {
        {QStringLiteral("promo-home-1.png"), drawPng(QColor(0x1e, 0x88, 0xe5), QColor(0x5e, 0x35, 0xb1), 0)},
        {QStringLiteral("promo-home-2.png"), drawPng(QColor(0x00, 0x89, 0x7b), QColor(0x2e, 0x7d, 0x32), 1)},
        {QStringLiteral("promo-home-3.png"), drawPng(QColor(0xef, 0x6c, 0x00), QColor(0xc6, 0x28, 0x28), 2)},
        {QStringLiteral("promo-popup-1.png"), drawPng(QColor(0x37, 0x47, 0x4f), QColor(0x15, 0x65, 0xc0), 1)},
    };
}

} // namespace catalogue_service

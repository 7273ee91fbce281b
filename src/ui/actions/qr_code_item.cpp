/*
 * Encodes the text once, when it is set, and lets every paint read the resulting matrix, scaled to
 * the item's current size. The setters share one pattern: an equal value returns early, otherwise
 * the value is stored, its signal sent and update() schedules a paint. Painting goes back to
 * front, from the white card to the dots to the finders.
 */
#include "qr_code_item.h"

#include <QPainter>
#include <QPainterPath>

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    // The corners outside the rounded card stay transparent, so the item must not claim to fill
    // its rectangle.
    setOpaquePainting(false);
}

void QrCodeItem::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    // Encoded before the signal, because `modules` notifies through textChanged too and its
    // readers need the new size.
    m_matrix = QrMatrix::encode(text);
    Q_EMIT textChanged();
    update();
}

void QrCodeItem::setFinderColor(const QColor &color) {
    if (color == m_finderColor)
        return;
    m_finderColor = color;
    Q_EMIT finderColorChanged();
    update();
}

void QrCodeItem::setDotColor(const QColor &color) {
    if (color == m_dotColor)
        return;
    m_dotColor = color;
    Q_EMIT dotColorChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter) {
    ++m_paintCount;
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height());
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(box, cornerRadius, cornerRadius);

    const int n = m_matrix.size();
    // A 224×300 item leaves a side of 200; with 25 modules each is 8 wide and the code starts at
    // (12, 50).
    const qreal side = qMin(width(), height()) - 2 * quietMargin;
    if (n > 0 && side > 0) {
        const qreal m = side / n;
        const QPointF origin((width() - side) / 2, (height() - side) / 2);

        painter->setBrush(m_dotColor);
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                if (m_matrix.module(x, y) && !m_matrix.isFinder(x, y))
                    painter->drawEllipse(QRectF(origin.x() + x * m, origin.y() + y * m, m, m));
            }
        }

        // A finder is a dark 7×7 ring around a dark 3×3 square.
        const int f = QrMatrix::finderSize;
        for (const QPoint &p : m_matrix.finderOrigins()) {
            const QPointF at(origin.x() + p.x() * m, origin.y() + p.y() * m);
            QPainterPath ring;
            ring.addRect(QRectF(at, QSizeF(f * m, f * m)));
            ring.addRect(QRectF(at + QPointF(m, m), QSizeF((f - 2) * m, (f - 2) * m)));
            // The inner 5×5 square lies inside both rectangles, so the odd-even rule leaves it
            // unfilled and the white card shows through.
            ring.setFillRule(Qt::OddEvenFill);
            painter->fillPath(ring, m_finderColor);
            painter->fillRect(QRectF(at + QPointF(2 * m, 2 * m), QSizeF(3 * m, 3 * m)), m_finderColor);
        }
    }
}

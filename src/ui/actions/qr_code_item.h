#pragma once

#include "services/qr_matrix.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <atomic>

// A profile link as a QR code on a white rounded square: the three finder patterns as
// squares in `finderColor`, every other dark module as a round dot in `dotColor`. The code
// is computed when the text changes and the item repaints only when the text or a colour
// changes (or it is resized).
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor finderColor READ finderColor WRITE setFinderColor NOTIFY finderColorChanged)
    Q_PROPERTY(QColor dotColor READ dotColor WRITE setDotColor NOTIFY dotColorChanged)
    // Modules per side; 0 when the text cannot be encoded.
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)
    // Number of paints so far (tests check that nothing repaints needlessly). Read, never
    // bound: paints may run on the render thread.
    Q_PROPERTY(int paintCount READ paintCount)
public:
    static constexpr qreal cornerRadius = 16;
    static constexpr qreal quietMargin = 12;
    static constexpr QRgb defaultDotColor = 0xFF14171D;

    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor finderColor() const { return m_finderColor; }
    void setFinderColor(const QColor &color);
    QColor dotColor() const { return m_dotColor; }
    void setDotColor(const QColor &color);
    int modules() const { return m_matrix.size(); }
    int paintCount() const { return m_paintCount; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();
    void finderColorChanged();
    void dotColorChanged();

private:
    QString m_text;
    QrMatrix m_matrix;
    QColor m_finderColor = QColor(0xFF, 0xB3, 0x8A);
    QColor m_dotColor = QColor::fromRgba(defaultDotColor);
    std::atomic_int m_paintCount = 0;
};

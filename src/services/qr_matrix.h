#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

// The modules of a QR code for a text: the smallest version that holds the text's UTF-8 bytes
// in byte mode at error-correction level L. A text no version can hold (or an empty one)
// gives an empty matrix.
class QrMatrix {
public:
    static QrMatrix encode(const QString &text);

    QrMatrix() = default;

    bool isEmpty() const { return m_size == 0; }
    // Modules per side (21 for version 1, 4 more per version); 0 when empty.
    int size() const { return m_size; }
    int version() const { return m_version; }

    // True for a dark module; false outside the matrix.
    bool module(int x, int y) const;
    // True inside one of the three 7×7 finder patterns (top-left, top-right, bottom-left),
    // which are drawn as squares rather than module by module.
    bool isFinder(int x, int y) const;
    // Top-left corners of the three finder patterns; empty when the matrix is.
    QList<QPoint> finderOrigins() const;

    static constexpr int finderSize = 7;

private:
    int m_size = 0;
    int m_version = 0;
    QByteArray m_modules; // row-major, one byte per module, 1 = dark
};

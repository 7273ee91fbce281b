#include "services/qr_matrix.h"

#include <qrencode.h>

QrMatrix QrMatrix::encode(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    QrMatrix m;
    if (bytes.isEmpty())
        return m;
    // Byte mode keeps the text exactly as given (case included, NUL too); version 0 lets
    // the library take the smallest version that fits, and it refuses texts that fit none.
    QRcode *code = QRcode_encodeData(
        int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_L);
    if (!code)
        return m;
    m.m_size = code->width;
    m.m_version = code->version;
    m.m_modules.resize(qsizetype(code->width) * code->width);
    for (qsizetype i = 0; i < m.m_modules.size(); ++i)
        m.m_modules[i] = char(code->data[i] & 1);
    QRcode_free(code);
    return m;
}

bool QrMatrix::module(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_size || y >= m_size)
        return false;
    return m_modules.at(qsizetype(y) * m_size + x) != 0;
}

bool QrMatrix::isFinder(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_size || y >= m_size)
        return false;
    const int far = m_size - finderSize;
    const bool left = x < finderSize, top = y < finderSize;
    return (left && top) || (x >= far && top) || (left && y >= far);
}

QList<QPoint> QrMatrix::finderOrigins() const {
    if (isEmpty())
        return {};
    const int far = m_size - finderSize;
    return {QPoint(0, 0), QPoint(far, 0), QPoint(0, far)};
}

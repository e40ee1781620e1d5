/*
 * Encodes text into a QR image and shows it in a Qt Quick item. setText() encodes again only when
 * the text changes and then schedules a repaint. paint() scales the stored image by a whole factor
 * and centres it.
 */
#include "profiles/qr_code_item.h"

#include <QPainter>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace korvala {

QImage renderQrCode(const QString& text) {
    if (text.isEmpty())
        return {};
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    // Four light modules on each side, e.g. a 21-module code gives a 29×29 image.
    constexpr int quiet = 4;
    const int size = code->width + 2 * quiet;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // libqrencode gives one byte per module, and only its lowest bit marks a dark module.
            if (code->data[y * code->width + x] & 1)
                image.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
        }
    }
    return image;
}

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void QrCodeItem::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    m_code = renderQrCode(text);
    update();
    emit textChanged();
}

void QrCodeItem::paint(QPainter* painter) {
    if (m_code.isNull())
        return;
    const int side = int(std::min(width(), height()));
    // Whole pixels per module, at least 1, e.g. a 29-pixel code in a 200×150 item: side 150, scale
    // 5, drawn 145.
    const int scale = std::max(1, side / m_code.width());
    const int drawn = scale * m_code.width();
    const QRect target(int(width() - drawn) / 2, int(height() - drawn) / 2, drawn, drawn);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(target, m_code);
}

} // namespace korvala

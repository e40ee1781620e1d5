#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>

namespace korvala {

// The QR code of text (libqrencode, medium error correction), one pixel per
// module, dark on white with the standard quiet zone of 4 modules. A null
// image when text is empty or cannot be encoded.
QImage renderQrCode(const QString& text);

// Shows the QR code of its text, scaled by whole pixels per module so every
// module stays sharp, centred in the item.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void paint(QPainter* painter) override;

signals:
    void textChanged();

private:
    QString m_text;
    QImage m_code;
};

} // namespace korvala

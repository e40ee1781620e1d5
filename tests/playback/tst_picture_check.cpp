// The picture check on screenshots drawn here: the lab's marker upright,
// upside down, missing, letterboxed and half hidden under controls; the
// subtitle found where it is drawn, and read only the right way round.
#include "support/picture_check.h"

#include <QFont>
#include <QPainter>
#include <QTest>

using namespace korvala::test;

namespace {

const QString kLine = QStringLiteral("Hello, this is English subtitle line 3.");

// A picture as mpv would draw it: bars of the test pattern, the marker, a
// subtitle at the bottom; then, like the fault, all of it upside down.
struct Drawn {
    QImage shot;
    QRect item;
};

Drawn draw(const QRect& item, bool marker, bool flipped, bool subtitle, bool controls) {
    QImage shot(1280, 800, QImage::Format_RGB32);
    shot.fill(Qt::black);
    double w = item.width(), h = item.height();
    if (w / h > 16.0 / 9.0)
        w = h * 16 / 9;
    else
        h = w * 9 / 16;
    const QRectF picture(item.x() + (item.width() - w) / 2, item.y() + (item.height() - h) / 2, w, h);
    QPainter p(&shot);
    const QColor bars[] = {Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                           Qt::magenta, Qt::red,    Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRectF(picture.x() + i * w / 8, picture.y(), w / 8 + 1, h), bars[i]);
    if (marker) {
        p.fillRect(QRectF(picture.x(), picture.y(), w, h * 0.1), Qt::red);
        p.fillRect(QRectF(picture.x(), picture.bottom() - h * 0.1, w, h * 0.1), Qt::blue);
        const QString cells = QStringLiteral("110100"); // guard, 1010, guard
        for (int i = 0; i < 6; ++i)
            p.fillRect(QRectF(picture.x() + (0.04 + 0.06 * i) * w, picture.y() + 0.4 * h, 0.06 * w, 0.14 * h),
                       cells[i] == QLatin1Char('1') ? Qt::white : Qt::black);
    }
    if (subtitle) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(int(h * 0.045));
        p.setFont(font);
        const QRectF text =
            p.boundingRect(QRectF(picture.x(), 0, w, h), Qt::AlignHCenter | Qt::AlignTop, kLine);
        // mpv keeps a subtitle in the black bar below a letterboxed picture.
        const double bottom = std::min(double(item.bottom()), picture.bottom() + h * 0.2) - h * 0.033;
        const QRectF box(text.x(), bottom - text.height(), text.width(), text.height());
        p.fillRect(box, QColor(0, 0, 0, 170));
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, kLine);
    }
    p.end();
    if (flipped) {
        const QRect area = item.intersected(shot.rect());
        const QImage mirrored = shot.copy(area).mirrored(false, true);
        QPainter(&shot).drawImage(area.topLeft(), mirrored);
    }
    if (controls) // a bar of buttons over the lower part of the item
        QPainter(&shot).fillRect(QRect(item.x(), item.bottom() - 50, item.width(), 50),
                                 QColor(40, 40, 40, 230));
    return {shot, item};
}

} // namespace

class TestPictureCheck : public QObject {
    Q_OBJECT
private slots:
    void readsTheMarker_data() {
        QTest::addColumn<QRect>("item");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("flipped");
        QTest::addColumn<bool>("controls");
        QTest::addColumn<Orientation>("orientation");
        QTest::addColumn<QString>("code");
        const QRect wide(40, 60, 1200, 675), tall(300, 40, 600, 740);
        QTest::newRow("upright") << wide << true << false << false << Orientation::Upright << "1010";
        QTest::newRow("upside down") << wide << true << true << false << Orientation::UpsideDown << "1010";
        QTest::newRow("no marker") << wide << false << false << false << Orientation::NoMarker << "";
        QTest::newRow("letterboxed") << tall << true << false << false << Orientation::Upright << "1010";
        QTest::newRow("letterboxed, upside down")
            << tall << true << true << false << Orientation::UpsideDown << "1010";
        QTest::newRow("under controls") << wide << true << false << true << Orientation::Upright << "1010";
        QTest::newRow("under controls, upside down")
            << wide << true << true << true << Orientation::UpsideDown << "1010";
    }
    void readsTheMarker() {
        QFETCH(QRect, item);
        QFETCH(bool, marker);
        QFETCH(bool, flipped);
        QFETCH(bool, controls);
        QFETCH(Orientation, orientation);
        QFETCH(QString, code);
        const Drawn d = draw(item, marker, flipped, !controls, controls);
        const PictureReading r = readPicture(d.shot, d.item);
        QVERIFY2(r.orientation == orientation, qPrintable(r.describe()));
        QCOMPARE(r.code, code);
        QVERIFY(item.contains(r.picture));
        QVERIFY(qAbs(r.picture.width() * 9 / 16.0 - r.picture.height()) <= 1);
        if (controls)
            return;
        // The subtitle is found wherever it is drawn, below the middle only
        // when the picture is the right way up, and read only then.
        QVERIFY2(!r.subtitle.isEmpty(), qPrintable(r.describe()));
        QCOMPARE(r.subtitleLow(), !flipped);
        QVERIFY2(r.subtitle.width() > r.picture.width() / 4 && r.subtitle.width() < r.picture.width() * 3 / 4,
                 qPrintable(r.describe()));
        if (!canReadText())
            QSKIP("tesseract is not installed: the subtitle's text is not read");
        const QString text = readText(d.shot, r.subtitle);
        QVERIFY2((text == kLine) == !flipped, qPrintable(text));
    }

    void noPictureNoSubtitle() {
        QImage black(640, 360, QImage::Format_RGB32);
        black.fill(Qt::black);
        const PictureReading r = readPicture(black, black.rect());
        QVERIFY(r.orientation == Orientation::NoMarker);
        QVERIFY(r.code.isEmpty());
        QVERIFY(r.subtitle.isEmpty());
        QVERIFY(!r.subtitleLow());
    }
};

QTEST_MAIN(TestPictureCheck)
#include "tst_picture_check.moc"

#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

class QQuickItem;

namespace korvala::test {

// What a person sees of a lab picture in a screenshot. Every video of the
// lab carries a marker (tools/lab/README.md, "The marker in every
// picture"): a red band along the top, a blue one along the bottom and a
// row of cells with the file's code. Reading it tells which way up the
// picture is drawn and which stream it is.
enum class Orientation { Upright, UpsideDown, NoMarker };

struct PictureReading {
    Orientation orientation = Orientation::NoMarker;
    // Where the picture is drawn, in the screenshot's pixels: the video's
    // shape fitted inside the item, centred, black around.
    QRect picture;
    // The four code cells as "0"/"1" (compare with LabServer::pictureCode),
    // empty when they cannot be read. Read the right way up, so an upside
    // down picture still tells which stream it is.
    QString code;
    // The subtitle's text lines (white on mpv's dark ground), empty when
    // none is shown. It may reach into the black bars around the picture.
    QRect subtitle;
    // How many of the samples along each band showed red or blue.
    int samples = 0, topRed = 0, topBlue = 0, bottomRed = 0, bottomBlue = 0;

    bool upright() const { return orientation == Orientation::Upright; }
    // The subtitle's middle is in the lower half of the picture.
    bool subtitleLow() const;
    QString describe() const;
};

// Reads the marker from a screenshot; `item` is the video item's rectangle
// in it, `aspect` the video's width over its height (the lab's are 16:9).
PictureReading readPicture(const QImage& shot, const QRect& item, double aspect = 16.0 / 9.0);

// The item's rectangle in a grab of its window (device pixels).
QRect rectInWindow(const QQuickItem* item);

// Grabs the item's window and reads the picture drawn in the item; the
// grab goes to *shot when given (to save it for a person to look at).
PictureReading readPicture(const QQuickItem* videoItem, QImage* shot = nullptr);

// Reads the picture in the item again and again, letting events run in
// between, until `wanted` holds or the time is up (a new stream may show
// black or the previous picture first); returns the last reading.
PictureReading waitForPicture(const QQuickItem* videoItem,
                              const std::function<bool(const PictureReading&)>& wanted, int timeoutMs = 10000,
                              QImage* shot = nullptr);

// Text read by OCR (tesseract, English) from an area of a screenshot that
// holds one line of light text on a dark ground; empty when nothing can be
// read. A mirrored line reads as nothing or as nonsense.
bool canReadText(); // tesseract is installed
QString readText(const QImage& shot, const QRect& area);

} // namespace korvala::test

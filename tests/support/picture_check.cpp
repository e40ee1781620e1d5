/*
 * Reads a lab video's marker out of a screenshot. First the video's shape is fitted into the
 * item's rectangle. Then the red and blue bands at the top and bottom are sampled to decide which
 * way up the picture is, and the code cells are read at that orientation. Finally the rows of the
 * item are scanned for mpv's subtitle box. waitForPicture repeats a window grab and readPicture
 * until a caller's condition holds, and readText sends a cropped area to the tesseract program.
 */
#include "support/picture_check.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace korvala::test {

namespace {

// The marker's layout, as tools/lab/media.py paints it (fractions of the
// picture's width and height).
constexpr double kBand = 0.10;
// The cells run left to right from 4% of the width, each 6% wide, so the six cells end at 40%.
// They sit between 40% and 54% of the height.
constexpr double kCellsLeft = 0.04, kCellWidth = 0.06;
constexpr double kCellsTop = 0.40, kCellsHeight = 0.14;
constexpr int kCells = 6; // white guard, four code cells, black guard
// 24 samples per band are taken; 9 of them (24 * 4 / 10 with integer division) are enough for a
// band to count.
constexpr int kBandSamples = 24;

// Letterboxes or pillarboxes the aspect inside the item. Take an item of 2000x900 with aspect
// 16/9: 2000/900 is about 2.22, which is more than 1.78, so w becomes 1600 and the picture starts
// 200 pixels in. A 1000x1000 item instead keeps w and gets a height of about 562, centred. An
// empty item or a non-positive aspect gives an empty rectangle.
QRect fitted(const QRect& item, double aspect) {
    double w = item.width(), h = item.height();
    if (w <= 0 || h <= 0 || aspect <= 0)
        return {};
    if (w / h > aspect)
        w = h * aspect;
    else
        h = w / aspect;
    return QRectF(item.x() + (item.width() - w) / 2, item.y() + (item.height() - h) / 2, w, h).toRect();
}

QRgb pixelAt(const QImage& image, const QRect& picture, double fx, double fy) {
    // Fractions are turned into pixels within the picture and clamped to the image, so samples
    // near an edge, or a picture that reaches past the grab, never read outside it.
    const int x = std::clamp(int(picture.x() + fx * picture.width()), 0, image.width() - 1);
    const int y = std::clamp(int(picture.y() + fy * picture.height()), 0, image.height() - 1);
    return image.pixel(x, y);
}

// Pure red and blue stay clearly themselves after x264, scaling and a
// translucent overlay that darkens them by half.
bool isRed(QRgb c) {
    // A colour counts as red when red is at least 110 and more than twice green and twice blue.
    // For example, 128,30,20 (pure red darkened by half) passes.
    return qRed(c) >= 110 && 2 * qGreen(c) < qRed(c) && 2 * qBlue(c) < qRed(c);
}
bool isBlue(QRgb c) {
    return qBlue(c) >= 110 && 2 * qRed(c) < qBlue(c) && 2 * qGreen(c) < qBlue(c);
}

int luminance(QRgb c) {
    // The 299/587/114 weights give a 0 to 255 value; pure white is 255.
    return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
}
bool isDark(QRgb c) {
    return std::max({qRed(c), qGreen(c), qBlue(c)}) < 110;
}
bool isWhite(QRgb c) {
    return std::min({qRed(c), qGreen(c), qBlue(c)}) > 200;
}

// One cell: '1' when white all over its middle, '0' when black, '?' else.
QChar readCell(const QImage& image, const QRect& picture, int cell, bool upsideDown) {
    // Cell 0's centre lies at 7% of the width and cell 5's at 37%. All cells are centred at 47% of
    // the height.
    const double cx = kCellsLeft + (cell + 0.5) * kCellWidth;
    const double cy = kCellsTop + kCellsHeight / 2;
    int lowest = 255, highest = 0;
    // A 5x5 grid is spread over plus or minus 24% of the cell's size around its centre, so only
    // the inner half of the cell decides, away from blurred edges.
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            const double fx = cx + i * kCellWidth * 0.12;
            const double fy = cy + j * kCellsHeight * 0.12;
            // Upside down mirrors only the vertical position; the horizontal one is kept.
            const int l = luminance(pixelAt(image, picture, fx, upsideDown ? 1 - fy : fy));
            lowest = std::min(lowest, l);
            highest = std::max(highest, l);
        }
    }
    // Every sample must be brighter than 170 for '1', or darker than 80 for '0'. Any mix, such as
    // an edge or an overlay, gives '?'.
    if (lowest > 170)
        return QLatin1Char('1');
    if (highest < 80)
        return QLatin1Char('0');
    return QLatin1Char('?');
}

QString readCode(const QImage& image, const QRect& picture, bool upsideDown) {
    QString cells;
    for (int i = 0; i < kCells; ++i)
        cells += readCell(image, picture, i, upsideDown);
    // The guards must read as '1' first and '0' last with no '?' anywhere. For example, "100110"
    // gives the middle four, "0011".
    if (cells.contains(QLatin1Char('?')) || !cells.startsWith(QLatin1Char('1')) ||
        !cells.endsWith(QLatin1Char('0')))
        return {};
    return cells.mid(1, kCells - 2);
}

// mpv draws subtitles as white text on a dark translucent ground, in the
// middle of the picture's width. A row through the text is nearly all dark
// or white across the middle of the picture, with some white; the test
// pattern has no such row (its dark and white parts lie at the sides), and
// black bars have no white.
QRect findSubtitle(const QImage& image, const QRect& picture, const QRect& item) {
    // Rows are scanned over the whole item, clipped to the image, because the subtitle may sit in
    // the black bars outside the picture.
    const QRect area = item.intersected(image.rect());
    const int left = picture.x() + int(0.3 * picture.width());
    const int right = picture.x() + int(0.7 * picture.width());
    const int span = right - left;
    if (span <= 0 || area.isEmpty())
        return {};
    QList<int> textRows;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int dark = 0, white = 0;
        for (int x = left; x < right; ++x) {
            const QRgb c = image.pixel(x, y);
            dark += isDark(c);
            white += isWhite(c);
        }
        // A row counts when at least 1% of the middle span is white and at least 70% is dark or
        // white. For a span of 800 that means 8 white pixels and 560 dark or white.
        if (white * 100 >= span && (dark + white) * 10 >= span * 7)
            textRows << y;
    }
    // The largest group of text rows close together: the lines of one subtitle.
    const int gap = std::max(3, picture.height() / 40);
    int bestFirst = -1, bestLast = -1, bestCount = 0;
    // Each pass extends j over the rows that follow within the gap, keeps the group if it is
    // larger than the best so far, and starts the next group after it. On a tie the upper group
    // stays.
    for (int i = 0; i < textRows.size();) {
        int j = i;
        while (j + 1 < textRows.size() && textRows[j + 1] - textRows[j] <= gap)
            ++j;
        if (j - i + 1 > bestCount) {
            bestCount = j - i + 1;
            bestFirst = textRows[i];
            bestLast = textRows[j];
        }
        i = j + 1;
    }
    if (bestCount < std::max(3, picture.height() / 100))
        return {};
    const int outerLeft = picture.x() + int(0.1 * picture.width());
    const int outerRight = picture.x() + int(0.9 * picture.width());
    // minX starts at right and maxX at left. The chosen rows hold white between those two, so both
    // bounds are replaced, and the box then widens to any white text between 10% and 90% of the
    // picture.
    int minX = right, maxX = left;
    for (int y = bestFirst; y <= bestLast; ++y) {
        for (int x = std::max(outerLeft, 0); x < std::min(outerRight, image.width()); ++x) {
            if (isWhite(image.pixel(x, y))) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    }
    return QRect(QPoint(minX, bestFirst), QPoint(maxX, bestLast));
}

} // namespace

bool PictureReading::subtitleLow() const {
    // An empty subtitle is never low. Otherwise its centre is compared with the picture's centre
    // in screenshot pixels.
    return !subtitle.isEmpty() && subtitle.center().y() > picture.center().y();
}

QString PictureReading::describe() const {
    // This table is indexed by the enum's value, so its order must follow Upright, UpsideDown,
    // NoMarker.
    const char* names[] = {"upright", "upside down", "no marker"};
    const auto rect = [](const QRect& r) {
        return r.isEmpty()
                   ? QStringLiteral("none")
                   : QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    };
    // For example: "upright; picture 1600x900 at 160,90; code 0011; subtitle none; of 24 samples:
    // top 22 red 0 blue, bottom 0 red 23 blue".
    return QStringLiteral("%1; picture %2; code %3; subtitle %4; of %5 samples: top %6 red %7 blue, "
                          "bottom %8 red %9 blue")
        .arg(QLatin1String(names[int(orientation)]), rect(picture),
             code.isEmpty() ? QStringLiteral("unread") : code, rect(subtitle))
        .arg(samples)
        .arg(topRed)
        .arg(topBlue)
        .arg(bottomRed)
        .arg(bottomBlue);
}

PictureReading readPicture(const QImage& shot, const QRect& item, double aspect) {
    PictureReading r;
    r.picture = fitted(item, aspect);
    // With no picture area or an empty shot the reading stays NoMarker with zero samples.
    if (r.picture.isEmpty() || shot.isNull())
        return r;
    // Converting once to RGB32 lets every later pixel() call read plain colour values from any
    // grab format.
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    r.samples = kBandSamples;
    for (int i = 0; i < kBandSamples; ++i) {
        // The samples run from 3% to 97% of the width, about 4% apart, through the middle of each
        // 10% band (5% from the top and from the bottom).
        const double fx = 0.03 + i * 0.94 / (kBandSamples - 1);
        const QRgb top = pixelAt(image, r.picture, fx, kBand / 2);
        const QRgb bottom = pixelAt(image, r.picture, fx, 1 - kBand / 2);
        r.topRed += isRed(top);
        r.topBlue += isBlue(top);
        r.bottomRed += isRed(bottom);
        r.bottomBlue += isBlue(bottom);
    }
    // A band counts when most of it shows; the other may be hidden under
    // controls or a subtitle. One the wrong way round spoils it.
    const int enough = kBandSamples * 4 / 10;
    // Upright shows red on top or blue at the bottom. Upside down shows the reverse. When both or
    // neither hold, the marker stays NoMarker and no code is read.
    const bool up = r.topRed >= enough || r.bottomBlue >= enough;
    const bool down = r.topBlue >= enough || r.bottomRed >= enough;
    if (up != down)
        r.orientation = up ? Orientation::Upright : Orientation::UpsideDown;
    if (r.orientation != Orientation::NoMarker)
        r.code = readCode(image, r.picture, r.orientation == Orientation::UpsideDown);
    // Subtitles are searched whatever the orientation, so even a picture without a marker can
    // report one.
    r.subtitle = findSubtitle(image, r.picture, item);
    return r;
}

QRect rectInWindow(const QQuickItem* item) {
    // The item's own rectangle is mapped to the scene. It is then scaled by the window's device
    // pixel ratio, because grabWindow returns device pixels. With ratio 2, an item at 10,20 of
    // 100x50 becomes 20,40 of 200x100.
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const qreal ratio = item->window() ? item->window()->devicePixelRatio() : 1.0;
    return QRectF(scene.topLeft() * ratio, scene.size() * ratio).toRect();
}

PictureReading readPicture(const QQuickItem* videoItem, QImage* shot) {
    QQuickWindow* window = videoItem ? videoItem->window() : nullptr;
    // A null item, or an item not in a window, gives the default reading (NoMarker, everything
    // empty).
    if (!window)
        return {};
    const QImage grab = window->grabWindow();
    if (shot)
        *shot = grab;
    // The one-argument overload uses the default 16:9 aspect.
    return readPicture(grab, rectInWindow(videoItem));
}

PictureReading waitForPicture(const QQuickItem* videoItem,
                              const std::function<bool(const PictureReading&)>& wanted, int timeoutMs,
                              QImage* shot) {
    // At least one reading is always taken. The deadline is only checked after a reading, so the
    // reading returned when time runs out is the latest one.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const PictureReading reading = readPicture(videoItem, shot);
        if (wanted(reading) || deadline.hasExpired())
            return reading;
        // qWait runs the event loop for 200 ms, letting the player render the next frames between
        // grabs.
        QTest::qWait(200);
    }
}

bool canReadText() {
    // This only checks that the program is found on PATH.
    return !QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty();
}

QString readText(const QImage& shot, const QRect& area) {
    if (area.isEmpty() || !canReadText())
        return {};
    // Dark text on a light ground with a margin, large enough for the
    // recogniser (it reads letters of about 30 pixels best).
    const int margin = area.height() / 2 + 4;
    const QRect around = area.adjusted(-margin, -margin, margin, margin).intersected(shot.rect());
    QImage crop = shot.copy(around).convertToFormat(QImage::Format_Grayscale8);
    // Inverting turns the light text on a dark ground into dark text on light.
    crop.invertPixels();
    if (area.height() < 60)
        crop = crop.scaledToHeight(crop.height() * 60 / std::max(area.height(), 1), Qt::SmoothTransformation);
    // The temporary folder and the image in it are removed when dir goes out of scope, after
    // tesseract has finished.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("line.png"));
    if (!dir.isValid() || !crop.save(file))
        return {};
    QProcess tesseract;
    // The output base "stdout" makes tesseract print the text instead of writing a file, and page
    // segmentation mode 7 reads the image as a single line.
    tesseract.start(QStringLiteral("tesseract"),
                    {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng"),
                     QStringLiteral("--psm"), QStringLiteral("7")});
    // A run longer than 30 s, a crash or a non-zero exit gives no text.
    if (!tesseract.waitForFinished(30000) || tesseract.exitStatus() != QProcess::NormalExit ||
        tesseract.exitCode() != 0)
        return {};
    // simplified() drops the trailing newline and folds runs of whitespace into single spaces.
    return QString::fromUtf8(tesseract.readAllStandardOutput()).simplified();
}

} // namespace korvala::test

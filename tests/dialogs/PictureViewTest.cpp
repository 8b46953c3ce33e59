// The picture view on its own: what it paints at each zoom and scroll
// position (the viewport grabbed and compared with the picture), the scroll
// bars, zoom around the pointer, dragging, and what a new picture does.

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <random>

#include "dialogs/PictureView.h"

using namespace orlenta;

namespace {

// The expected numbers of the fit and scroll bar tests are built on this size; changing it means
// working them out again.
const QSize kViewSize(160, 120);

// Each channel of each pixel drawn at random: a pixel shown in the wrong
// place, mixed with a neighbour or with its channels swapped is seen.
Bitmap noise(int width, int height, bool gray = false) {
    // The seed is fixed, and the standard prescribes the numbers mt19937 yields, so each run
    // paints the same picture and a failure can be repeated.
    std::mt19937 random(7);
    Bitmap bmp(width, height);
    for (std::uint8_t& byte : bmp.bytes())
        byte = static_cast<std::uint8_t>(random());
    // Still a colour picture, only with three equal channels: the red of each random pixel is
    // spread over all of them.
    if (gray) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                bmp.setPixel(x, y, Graufarbe(redOf(bmp.pixel(x, y))));
        }
    }
    return bmp;
}

Bitmap indexedNoise(int width, int height) {
    std::mt19937 random(11);
    Bitmap bmp(width, height, PixelFormat::Indexed8);
    std::vector<Colour> table;
    for (int i = 0; i < 200; ++i)  // indices past the table show black
        table.push_back(static_cast<Colour>(random()) & 0xFFFFFFu);
    bmp.setColourTable(table);
    // The indices run over the whole range 0 to 255, so some of them fall past the 200 entries of
    // the table.
    for (std::uint8_t& byte : bmp.bytes())
        byte = static_cast<std::uint8_t>(random());
    return bmp;
}

// An 8-bit picture with a table of grays, darkest last, so that indices are no grays.
Bitmap indexedGrayNoise(int width, int height) {
    // Keeps the random indices and swaps the table for one of 256 entries, so that here no index
    // falls outside. Index 0 shows 255 and index 255 shows 0; a view that took indices for grays
    // would come out inverted.
    Bitmap bmp = indexedNoise(width, height);
    std::vector<Colour> table;
    for (int i = 0; i < 256; ++i)
        table.push_back(Graufarbe(static_cast<std::uint8_t>(255 - i)));
    bmp.setColourTable(table);
    return bmp;
}

// A gray frame of random samples: Gray8 of white level 255, or 12-bit Gray16,
// shown as round(v * 255 / 4095).
Bitmap grayFrameNoise(int width, int height, bool deep) {
    std::mt19937 random(13);
    Bitmap frame(width, height, deep ? PixelFormat::Gray16 : PixelFormat::Gray8);
    if (deep) frame.setWhiteLevel(4095);
    for (int y = 0; y < height; ++y) {
        // The remainder by white level + 1 covers the whole range with both ends, 0 to 4095 or 0
        // to 255.
        for (int x = 0; x < width; ++x)
            frame.setGray(x, y, static_cast<int>(random() % (frame.whiteLevel() + 1)));
    }
    return frame;
}

// The kinds of picture the view may be given. Gray and IndexedGray only look gray, while the two
// frames store gray samples and are the ones for which isGray() holds. The test tables carry a
// kind as int and cast it back.
enum class Kind { Colour, Gray, Indexed, IndexedGray, Gray8Frame, Gray16Frame };

// The same kind and size give the same pixels on each call, as each helper starts its generator
// anew.
Bitmap pictureOf(Kind kind, int width, int height) {
    switch (kind) {
        case Kind::Colour:
            return noise(width, height);
        case Kind::Gray:
            return noise(width, height, true);
        case Kind::Indexed:
            return indexedNoise(width, height);
        case Kind::IndexedGray:
            return indexedGrayNoise(width, height);
        case Kind::Gray8Frame:
            return grayFrameNoise(width, height, false);
        case Kind::Gray16Frame:
            return grayFrameNoise(width, height, true);
    }
    // Reached only by a value outside the enumeration; each kind returns above.
    return {};
}

// White where x + y is even, so the top left pixel is white.
Bitmap checkerboard(int width, int height) {
    Bitmap bmp(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            bmp.setPixel(x, y, (x + y) % 2 == 0 ? Graufarbe(255) : Graufarbe(0));
    }
    return bmp;
}

// Translates between two channel orders: Colour has red in its lowest byte, QRgb has blue there.
// qRgb also sets full opacity, which the pixels of a grabbed picture have too.
QRgb qtColour(Colour c) {
    return qRgb(redOf(c), greenOf(c), blueOf(c));
}

// The mean of the block of picture pixels that view pixel (x, y) stands for
// at zoom 1 / factor, rounded per channel as the reduced copies round.
QRgb blockMean(const Bitmap& bmp, int x, int y, int factor) {
    int sums[3] = {};
    int count = 0;
    // The block ends with the picture. At 421 pixels and factor 2 the last block holds column 420
    // alone, and the mean is taken over what is there.
    for (int py = y * factor; py < std::min((y + 1) * factor, bmp.height()); ++py) {
        for (int px = x * factor; px < std::min((x + 1) * factor, bmp.width()); ++px) {
            const Colour c = bmp.pixel(px, py);
            sums[0] += redOf(c);
            sums[1] += greenOf(c);
            sums[2] += blueOf(c);
            ++count;
        }
    }
    // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3.
    // The block must begin inside the picture, or count is 0 and the division fails; the callers
    // check or clamp x and y for that.
    return qRgb((sums[0] + count / 2) / count, (sums[1] + count / 2) / count,
                (sums[2] + count / 2) / count);
}

// The same for a gray frame: the mean of the samples, rounded, shown as its
// 8-bit reduction, as the frame's reduced copies hold and show it.
QRgb frameBlockMean(const Bitmap& frame, int x, int y, int factor) {
    // Wide enough to add up 16-bit samples of any block size used here.
    long long sum = 0;
    int count = 0;
    for (int py = y * factor; py < std::min((y + 1) * factor, frame.height()); ++py) {
        for (int px = x * factor; px < std::min((x + 1) * factor, frame.width()); ++px) {
            sum += frame.gray(px, py);
            ++count;
        }
    }
    // The mean is formed first and reduced to 8 bits afterwards, and the order shows. Of the
    // 12-bit samples 9, 9, 0, 0 the mean is 5, which reduces to 0; reduced one by one they would
    // be 1, 1, 0, 0 with a rounded mean of 1.
    const int gray = eightBitGray(static_cast<int>((sum + count / 2) / count), frame.whiteLevel());
    return qRgb(gray, gray, gray);
}

// With factor 1 the block is a single pixel, so this also gives the colour of an unreduced
// picture.
QRgb meanOf(const Bitmap& picture, int x, int y, int factor) {
    return picture.isGray() ? frameBlockMean(picture, x, y, factor)
                            : blockMean(picture, x, y, factor);
}

// What a level shows with low shown black and high white.
int stretched(int v, int low, int high) {
    // Together with the next line this leaves only values strictly between the two levels, so high
    // - low is positive in the division.
    if (v <= low) return 0;
    if (v >= high) return 255;
    // (v - low) * 255 / (high - low), rounded to nearest in whole numbers by doubling both sides.
    // For 100 between 62 and 187 that is (510 * 38 + 125) / 250 = 78.
    return (2 * 255 * (v - low) + (high - low)) / (2 * (high - low));
}

// Grabs the viewport, so the scroll bars are not in the image. The fixed format makes its pixels
// comparable with qRgb values and one grab with another.
QImage shown(PictureView& view) {
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A view of the test's size holding picture, on the screen with its scroll
// bars laid out.
struct ShownView {
    explicit ShownView(Bitmap bitmap) {
        // The size is set before the picture and before the window is shown, so the scroll bars
        // are laid out for the size the tests count on.
        view.resize(kViewSize);
        view.setPicture(Picture::fromBitmap(std::move(bitmap)), ViewOnChange::Reset);
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
    }
    PictureView view;
    // Whether the window came up in time. Kept for the test to check, because a QVERIFY in the
    // constructor could not end the test that uses it.
    bool exposed = false;
};

}  // namespace

// Most tests follow one path: build a picture of a known kind, put it into a ShownView, set zoom
// and scroll position, then compare what is shown with values worked out here from the picture
// alone. The scroll position is read back from the view before it is used, since the view may
// limit what was asked for. The input tests send events to the viewport, which is where the view
// receives mouse and wheel.
class PictureViewTest : public QObject {
    Q_OBJECT

  private slots:
    void startsEmptyAt100Percent() {
        ShownView shownView({});
        QCOMPARE(shownView.view.zoom(), 1.0);
        QVERIFY(!shownView.view.horizontalScrollBar()->isVisible());
        const QImage image = shown(shownView.view);
        // With no picture the whole viewport shows the window colour of the palette.
        QCOMPARE(image.pixel(10, 10), shownView.view.palette().window().color().rgb());
    }

    // From 100 % on, each view pixel shows the picture pixel under its centre.
    void paintsThePicturePixelUnderEachViewPixel_data() {
        // Positions such as 500, 500 lie past the end on purpose; the view then has to stop at its
        // last position.
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<int>("kind");
        const int colour = int(Kind::Colour);
        QTest::newRow("100 %") << 1.0 << QPoint(0, 0) << colour;
        QTest::newRow("100 %, scrolled to the far corner") << 1.0 << QPoint(500, 500) << colour;
        QTest::newRow("150 %, scrolled") << 1.5 << QPoint(21, 40) << colour;
        QTest::newRow("200 %, scrolled") << 2.0 << QPoint(37, 91) << colour;
        QTest::newRow("300 %, scrolled") << 3.0 << QPoint(200, 11) << colour;
        QTest::newRow("800 %, scrolled to the far corner") << 8.0 << QPoint(5000, 5000) << colour;
        QTest::newRow("8-bit, 100 %") << 1.0 << QPoint(3, 5) << int(Kind::Indexed);
        QTest::newRow("8-bit, 800 %, scrolled") << 8.0 << QPoint(413, 229) << int(Kind::Indexed);
        QTest::newRow("gray frame, 100 %") << 1.0 << QPoint(3, 5) << int(Kind::Gray8Frame);
        QTest::newRow("12-bit frame, 100 %") << 1.0 << QPoint(0, 7) << int(Kind::Gray16Frame);
        QTest::newRow("12-bit frame, 300 %, scrolled")
            << 3.0 << QPoint(413, 229) << int(Kind::Gray16Frame);
    }
    void paintsThePicturePixelUnderEachViewPixel() {
        QFETCH(double, zoom);
        QFETCH(QPoint, scroll);
        QFETCH(int, kind);
        // Larger than the view in both directions, so there is something to scroll at 100 %
        // already. The odd sizes keep the far edges off round numbers.
        const Bitmap picture = pictureOf(static_cast<Kind>(kind), 203, 151);
        ShownView shownView(picture);
        PictureView& view = shownView.view;
        // Zoom first, then scroll, because a scroll position counts in pixels of the zoomed
        // picture.
        view.zoomTo(zoom, {0, 0});
        view.scrollTo(scroll);
        QCOMPARE(view.zoom(), zoom);

        const QPoint at = view.scrollPosition();
        // The view may stop earlier than asked, but never further on.
        QVERIFY(at.x() <= scroll.x() && at.y() <= scroll.y());
        const QImage image = shown(view);
        QCOMPARE(image.size(), view.viewport()->size());
        const QRgb background = view.palette().window().color().rgb();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Half a pixel is added to reach the centre of the view pixel. At 150 % and scroll
                // position 21 the first column lies at 21.5 / 1.5 = 14.33 and shows picture column
                // 14.
                const auto px = static_cast<int>((x + at.x() + 0.5) / zoom);
                const auto py = static_cast<int>((y + at.y() + 0.5) / zoom);
                const QRgb expected =
                    picture.contains(px, py) ? qtColour(picture.pixel(px, py)) : background;
                // Compared by hand so that a failure names the place of the first wrong pixel.
                if (image.pixel(x, y) != expected)
                    QFAIL(qPrintable(QString("view pixel %1, %2").arg(x).arg(y)));
            }
        }
    }

    void sharpSquaresAt800Percent() {
        // 320 x 240 at 800 %, so the view shows a part of it and the scroll position below is
        // reached.
        ShownView shownView(checkerboard(40, 30));
        shownView.view.zoomTo(8, {0, 0});
        shownView.view.scrollTo({3, 5});  // squares cut at the view's edges
        const QImage image = shown(shownView.view);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Scrolled by 3, the first square has 5 columns left: (4 + 3) / 8 is still 0, (5 +
                // 3) / 8 is 1.
                const bool white = ((x + 3) / 8 + (y + 5) / 8) % 2 == 0;
                QCOMPARE(image.pixel(x, y), white ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            }
        }
    }

    // At 1/2 and 1/4 each view pixel is the mean of the picture's block.
    void halvingZoomsShowBlockMeans_data() {
        QTest::addColumn<int>("factor");
        // Where the reduced picture is smaller than the view, a scroll position asked for shrinks
        // to what is possible. At 1/4 the 421 columns become 106, less than the view is wide, so
        // there is nothing to scroll across.
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<int>("kind");
        QTest::newRow("1/2, colour") << 2 << QPoint(0, 0) << int(Kind::Colour);
        QTest::newRow("1/2, gray, scrolled to the far corner")
            << 2 << QPoint(900, 900) << int(Kind::Gray);
        QTest::newRow("1/4, colour") << 4 << QPoint(0, 0) << int(Kind::Colour);
        QTest::newRow("1/4, gray, scrolled") << 4 << QPoint(17, 9) << int(Kind::Gray);
        QTest::newRow("1/2, gray frame") << 2 << QPoint(0, 0) << int(Kind::Gray8Frame);
        QTest::newRow("1/4, 12-bit frame, scrolled")
            << 4 << QPoint(17, 9) << int(Kind::Gray16Frame);
        QTest::newRow("1/8, 12-bit frame") << 8 << QPoint(0, 0) << int(Kind::Gray16Frame);
    }
    void halvingZoomsShowBlockMeans() {
        QFETCH(int, factor);
        QFETCH(QPoint, scroll);
        QFETCH(int, kind);
        const Bitmap picture = pictureOf(static_cast<Kind>(kind), 421, 301);
        ShownView shownView(picture);
        PictureView& view = shownView.view;
        view.zoomTo(1.0 / factor, {0, 0});
        view.scrollTo(scroll);
        const QPoint at = view.scrollPosition();
        const QImage image = shown(view);
        // Rounded up, so that a cut block at the edge still gets a pixel: 421 columns at factor 4
        // give 106, the last of them from column 420 alone.
        const int width = (picture.width() + factor - 1) / factor;
        const int height = (picture.height() + factor - 1) / factor;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int bx = x + at.x();
                const int by = y + at.y();
                // Checked before the mean is asked for, as a block outside the picture has no
                // pixels to divide by. Past the last block the background shows.
                const QRgb expected = bx < width && by < height
                                          ? meanOf(picture, bx, by, factor)
                                          : view.palette().window().color().rgb();
                if (image.pixel(x, y) != expected)
                    QFAIL(qPrintable(QString("view pixel %1, %2").arg(x).arg(y)));
            }
        }
    }

    // Below 100 % each view pixel mixes the four pixels nearest its centre,
    // of the picture or, at 1/2^n and below, of its copy reduced by 2^n.
    void otherZoomsMixTheFourNearestPixels_data() {
        QTest::addColumn<double>("zoom");
        // The reduction of the copy in use: the largest power of two whose zoom 1 / factor is not
        // below the zoom asked for. 0.15 lies between 1/8 and 1/4, so the copy at 1/4 serves and
        // the factor is 4.
        QTest::addColumn<int>("factor");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<int>("kind");
        QTest::newRow("2/3") << 2.0 / 3 << 1 << QPoint(40, 30) << int(Kind::Colour);
        QTest::newRow("0.9, to the far corner")
            << 0.9 << 1 << QPoint(900, 900) << int(Kind::Colour);
        QTest::newRow("gray, 0.6") << 0.6 << 1 << QPoint(17, 3) << int(Kind::Gray);
        QTest::newRow("8-bit, 2/3") << 2.0 / 3 << 1 << QPoint(40, 30) << int(Kind::Indexed);
        QTest::newRow("8-bit gray, 0.7") << 0.7 << 1 << QPoint(20, 0) << int(Kind::IndexedGray);
        QTest::newRow("1/3, from the copy at 1/2")
            << 1.0 / 3 << 2 << QPoint(0, 0) << int(Kind::Colour);
        QTest::newRow("gray, 0.3") << 0.3 << 2 << QPoint(5, 2) << int(Kind::Gray);
        QTest::newRow("0.15, from the copy at 1/4")
            << 0.15 << 4 << QPoint(0, 0) << int(Kind::Colour);
        QTest::newRow("8-bit, 0.2, from the copy at 1/4")
            << 0.2 << 4 << QPoint(3, 3) << int(Kind::Indexed);
        QTest::newRow("8-bit gray, 0.4") << 0.4 << 2 << QPoint(0, 9) << int(Kind::IndexedGray);
        QTest::newRow("gray frame, 2/3") << 2.0 / 3 << 1 << QPoint(40, 30) << int(Kind::Gray8Frame);
        QTest::newRow("12-bit frame, 0.7") << 0.7 << 1 << QPoint(20, 0) << int(Kind::Gray16Frame);
        QTest::newRow("12-bit frame, 0.3, from the copy at 1/2")
            << 0.3 << 2 << QPoint(5, 2) << int(Kind::Gray16Frame);
    }
    void otherZoomsMixTheFourNearestPixels() {
        QFETCH(double, zoom);
        QFETCH(int, factor);
        QFETCH(QPoint, scroll);
        QFETCH(int, kind);
        const Bitmap picture = pictureOf(static_cast<Kind>(kind), 421, 301);
        ShownView shownView(picture);
        PictureView& view = shownView.view;
        view.zoomTo(zoom, {0, 0});
        view.scrollTo(scroll);
        QCOMPARE(view.zoom(), zoom);
        const QPoint at = view.scrollPosition();
        const QImage image = shown(view);

        // The size of the reduced copy, with cut blocks at the edges counted as pixels of their
        // own.
        const int width = (picture.width() + factor - 1) / factor;
        const int height = (picture.height() + factor - 1) / factor;
        // A pixel of the copy in use. Positions past an edge repeat the edge pixel, so the border
        // does not mix with the background.
        auto seen = [&](int x, int y) {
            return meanOf(picture, std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1),
                          factor);
        };
        // The zoom still to be applied to the copy. At zoom 0.3 the copy at 1/2 is shown at 0.6;
        // in each row the result lies above 1/2 and below 1.
        const double scale = zoom * factor;
        // The picture may end within a view pixel, and that pixel still belongs to it: 421 * 0.9
        // is 378.9 and takes 379 columns.
        const int shownWidth = static_cast<int>(std::ceil(picture.width() * zoom));
        const int shownHeight = static_cast<int>(std::ceil(picture.height() * zoom));
        // Stops at the end of the picture or of the view, whichever comes first; the background is
        // not looked at here.
        for (int y = 0; y < std::min(image.height(), shownHeight - at.y()); ++y) {
            for (int x = 0; x < std::min(image.width(), shownWidth - at.x()); ++x) {
                // The centre of the view pixel, measured from the centres of the copy's pixels,
                // hence the half taken off again. At 2/3 without scrolling, view column 1 gives
                // 1.5 * 1.5 - 0.5 = 1.75: a quarter of column 1 and three quarters of column 2.
                const double sx = (x + at.x() + 0.5) / scale - 0.5;
                const double sy = (y + at.y() + 0.5) / scale - 0.5;
                const int x0 = static_cast<int>(std::floor(sx));
                const int y0 = static_cast<int>(std::floor(sy));
                const double fx = sx - x0;
                const double fy = sy - y0;
                const QRgb a = seen(x0, y0), b = seen(x0 + 1, y0);
                const QRgb c = seen(x0, y0 + 1), d = seen(x0 + 1, y0 + 1);
                // Mixes along the two rows first and then between them. The result stays
                // unrounded, and rounding is left to the tolerance below.
                auto mixed = [&](int (*channel)(QRgb)) {
                    return (1 - fy) * ((1 - fx) * channel(a) + fx * channel(b)) +
                           fy * ((1 - fx) * channel(c) + fx * channel(d));
                };
                const QRgb shownPixel = image.pixel(x, y);
                // Weights of 1/256 and two roundings.
                if (std::abs(qRed(shownPixel) - mixed(qRed)) > 2 ||
                    std::abs(qGreen(shownPixel) - mixed(qGreen)) > 2 ||
                    std::abs(qBlue(shownPixel) - mixed(qBlue)) > 2)
                    QFAIL(qPrintable(QString("view pixel %1, %2").arg(x).arg(y)));
            }
        }
    }

    // "Anzeige strecken": the levels given show black and white, in the
    // scale of what is shown; the picture keeps its pixels.
    void stretchShowsItsLevelsAsBlackAndWhite_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("factor");
        // The two levels in the scale of the picture in that row: of 4095 for the 12-bit frames,
        // of 255 for the others.
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        // 1000 .. 3000 of 4095 are 62 .. 187 of 255.
        QTest::newRow("12-bit frame, 100 %") << int(Kind::Gray16Frame) << 1 << 1000 << 3000;
        QTest::newRow("12-bit frame, its copy at 1/4")
            << int(Kind::Gray16Frame) << 4 << 1000 << 3000;
        QTest::newRow("gray frame") << int(Kind::Gray8Frame) << 1 << 62 << 187;
        QTest::newRow("colour, each channel") << int(Kind::Colour) << 1 << 62 << 187;
        QTest::newRow("colour, 1/2") << int(Kind::Colour) << 2 << 62 << 187;
        QTest::newRow("palette") << int(Kind::Indexed) << 1 << 62 << 187;
        QTest::newRow("palette of grays") << int(Kind::IndexedGray) << 1 << 62 << 187;
    }
    void stretchShowsItsLevelsAsBlackAndWhite() {
        QFETCH(int, kind);
        QFETCH(int, factor);
        QFETCH(int, low);
        QFETCH(int, high);
        const Bitmap picture = pictureOf(static_cast<Kind>(kind), 203, 151);
        ShownView shownView(picture);
        PictureView& view = shownView.view;
        view.zoomTo(1.0 / factor, {0, 0});
        // Kept for the end of the test, where taking the stretch away must bring back exactly this
        // image.
        const QImage plain = shown(view);
        // The same stretch in each row, in the scale of 4095. For the 8-bit pictures the view
        // itself has to turn it into 62 and 187.
        view.setStretch(ViewStretch{1000, 3000, 4095});
        const QImage image = shown(view);
        // The division leaves out the cut blocks at the edges, as the sum below takes factor x
        // factor pixels: 203 / 4 = 50 blocks end at column 200.
        for (int y = 0; y < std::min(image.height(), picture.height() / factor); ++y) {
            for (int x = 0; x < std::min(image.width(), picture.width() / factor); ++x) {
                QRgb expected;
                if (picture.isGray()) {
                    // The scale the samples are stretched in. A 12-bit frame keeps its own and is
                    // not reduced to 8 bits first.
                    const int wide = picture.whiteLevel() == 4095 ? 4095 : 255;
                    long long sum = 0;
                    for (int j = 0; j < factor; ++j) {
                        for (int i = 0; i < factor; ++i)
                            sum += picture.gray(x * factor + i, y * factor + j);
                    }
                    const int mean =
                        static_cast<int>((sum + factor * factor / 2) / (factor * factor));
                    // Reducing first would lose steps. The sample 1004 stretches to (510 * 4 +
                    // 2000) / 4000 = 1, but reduced to 63 and stretched from 62 to 187 it would
                    // give (510 + 125) / 250 = 2.
                    const int gray =
                        wide == 4095 ? stretched(mean, 1000, 3000) : stretched(mean, low, high);
                    expected = qRgb(gray, gray, gray);
                } else {
                    // Stretching comes after averaging here: the mean of the block is stretched
                    // and not the single pixels.
                    const QRgb unstretched =
                        factor == 1 ? qtColour(picture.pixel(x, y)) : meanOf(picture, x, y, factor);
                    // Each channel goes through the same two levels on its own, so the hue may
                    // shift.
                    expected = qRgb(stretched(qRed(unstretched), low, high),
                                    stretched(qGreen(unstretched), low, high),
                                    stretched(qBlue(unstretched), low, high));
                }
                if (image.pixel(x, y) != expected)
                    QFAIL(qPrintable(QString("view pixel %1, %2").arg(x).arg(y)));
            }
        }
        // The stretch touches only the display, so the picture handed back still equals the one
        // put in.
        QVERIFY(view.picture().bitmap == picture);
        view.setStretch(std::nullopt);
        QCOMPARE(shown(view), plain);
    }

    void scrollBarsOnlyWhenThePictureIsLarger_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("across");
        QTest::addColumn<bool>("down");
        // Exactly the size of the view: equal is not yet larger, and no bar may appear.
        QTest::newRow("fits") << kViewSize << false << false;
        QTest::newRow("wider") << QSize(300, 50) << true << false;
        QTest::newRow("taller") << QSize(50, 300) << false << true;
        QTest::newRow("both") << QSize(300, 300) << true << true;
        // A bar in one direction takes the room that made the other fit.
        QTest::newRow("wider, then too tall for the bar")
            << QSize(300, kViewSize.height() - 2) << true << true;
    }
    // In the last row the picture is 118 high in a view of 120. The bar below takes more than the
    // 2 pixels to spare, and so the second bar is needed as well.
    void scrollBarsOnlyWhenThePictureIsLarger() {
        QFETCH(QSize, picture);
        QFETCH(bool, across);
        QFETCH(bool, down);
        ShownView shownView(noise(picture.width(), picture.height()));
        PictureView& view = shownView.view;
        QVERIFY(shownView.exposed);
        QCOMPARE(view.horizontalScrollBar()->isVisible(), across);
        QCOMPARE(view.verticalScrollBar()->isVisible(), down);
        // Measured against the viewport, which is already smaller by the bars that are visible.
        QCOMPARE(view.horizontalScrollBar()->maximum(),
                 std::max(0, picture.width() - view.viewport()->width()));
        QCOMPARE(view.verticalScrollBar()->maximum(),
                 std::max(0, picture.height() - view.viewport()->height()));
    }

    void fitToWindowShowsTheWholePicture_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<double>("zoom");
        // The smaller of the two ratios decides: 160 / 1000 = 0.16 against 120 / 300 = 0.4.
        QTest::newRow("wide, zoomed out") << QSize(1000, 300) << 0.16;
        // Here the height decides, with 120 / 1000 = 0.12.
        QTest::newRow("tall, zoomed out") << QSize(300, 1000) << 0.12;
        // 160 / 40 = 4 against 120 / 20 = 6. Fitting also enlarges, and it is not bound to the
        // steps of zoomIn.
        QTest::newRow("small, zoomed in") << QSize(40, 20) << 4.0;
    }
    void fitToWindowShowsTheWholePicture() {
        QFETCH(QSize, picture);
        QFETCH(double, zoom);
        const Bitmap bitmap = noise(picture.width(), picture.height());
        ShownView shownView(bitmap);
        PictureView& view = shownView.view;
        QVERIFY(shownView.exposed);
        // Scrolled away first, so that the return to 0, 0 is seen to come from the fitting.
        view.scrollTo({50, 50});
        view.fitToWindow();
        // QCOMPARE allows doubles a tiny relative difference, so the quotient need not match to
        // the last bit.
        QCOMPARE(view.zoom(), zoom);
        QCOMPARE(view.scrollPosition(), QPoint(0, 0));
        // The bars go only when the layout has caught up, so these checks wait. The viewport then
        // has the full size of the view again.
        QTRY_VERIFY(!view.horizontalScrollBar()->isVisible());
        QTRY_VERIFY(!view.verticalScrollBar()->isVisible());
        QCOMPARE(view.viewport()->size(), kViewSize);
        // The far corner of the picture is in the view, and nothing past it.
        const int right = static_cast<int>(std::ceil(picture.width() * zoom)) - 1;
        // The last row with any part of the picture in it: 300 * 0.16 = 48 rows, so row 47.
        const int bottom = static_cast<int>(std::ceil(picture.height() * zoom)) - 1;
        QVERIFY(right < kViewSize.width() && bottom < kViewSize.height());
        QVERIFY((right + 1) / zoom >= picture.width());
        QVERIFY((bottom + 1) / zoom >= picture.height());
        const QImage image = shown(view);
        const QRgb background = view.palette().window().color().rgb();
        QVERIFY(image.pixel(right, bottom) != background);
        // Looked at only where room is left. The wide picture fills all 160 columns, and column
        // 160 would lie outside the image.
        if (right + 1 < kViewSize.width()) QCOMPARE(image.pixel(right + 1, 0), background);
        if (bottom + 1 < kViewSize.height()) QCOMPARE(image.pixel(0, bottom + 1), background);
    }

    void zoomStepsGoUpAndDownTheLadder() {
        ShownView shownView(noise(100, 100));
        PictureView& view = shownView.view;
        // 32 stands twice because a further step at the top must change nothing.
        const double up[] = {2, 3, 4, 6, 8, 12, 16, 24, 32, 32};
        for (const double zoom : up) {
            view.zoomIn();
            QCOMPARE(view.zoom(), zoom);
        }
        // Back to 100 %, so that the way down starts from the same place as the way up.
        view.showActualSize();
        QCOMPARE(view.zoom(), 1.0);
        const double down[] = {2.0 / 3, 0.5, 1.0 / 3, 0.25, 1.0 / 6, 0.125};
        for (const double zoom : down) {
            view.zoomOut();
            QCOMPARE(view.zoom(), zoom);
        }
        // From a zoom between the steps to the next step either way.
        view.zoomTo(0.7, {0, 0});
        // 0.7 is no step of its own. It lies between 2/3 and 1, and a step leads to the neighbour
        // and not to the one after it.
        view.zoomIn();
        QCOMPARE(view.zoom(), 1.0);
        view.zoomTo(0.7, {0, 0});
        view.zoomOut();
        QCOMPARE(view.zoom(), 2.0 / 3);
    }

    void ctrlWheelZoomsAroundThePointer_data() {
        QTest::addColumn<double>("startZoom");
        QTest::addColumn<int>("turn");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<double>("zoom");
        QTest::newRow("in, middle") << 2.0 << 120 << QPoint(80, 60) << 3.0;
        QTest::newRow("in, near a corner") << 2.0 << 120 << QPoint(7, 90) << 3.0;
        // 120 is one notch of a usual wheel, so 240 in a single event makes two steps, from 1 over
        // 2 to 3.
        QTest::newRow("two notches in") << 1.0 << 240 << QPoint(130, 20) << 3.0;
        QTest::newRow("out") << 8.0 << -120 << QPoint(33, 44) << 6.0;
        // Finer wheels send parts of a notch; half of one must not change the zoom.
        QTest::newRow("half a notch does nothing yet") << 2.0 << 60 << QPoint(80, 60) << 2.0;
    }
    void ctrlWheelZoomsAroundThePointer() {
        QFETCH(double, startZoom);
        QFETCH(int, turn);
        QFETCH(QPoint, pointer);
        QFETCH(double, zoom);
        ShownView shownView(noise(300, 200));
        PictureView& view = shownView.view;
        view.zoomTo(startZoom, {0, 0});
        // The middle leaves room to scroll either way. At an end the view could not move far
        // enough to keep the pointer's pixel in place.
        view.scrollTo(
            {view.horizontalScrollBar()->maximum() / 2, view.verticalScrollBar()->maximum() / 2});
        // Noted before the event: the picture pixel under the pointer and the colour shown there
        // must both be the same afterwards.
        const QPoint before = view.pictureAt(pointer);
        const QRgb colour = shown(view).pixel(pointer);

        QWheelEvent wheel(pointer, view.viewport()->mapToGlobal(pointer), {}, {0, turn},
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers at once, so the new zoom can be checked on the next line.
        QApplication::sendEvent(view.viewport(), &wheel);
        QCOMPARE(view.zoom(), zoom);
        QCOMPARE(view.pictureAt(pointer), before);
        QCOMPARE(shown(view).pixel(pointer), colour);
    }

    void wheelWithoutCtrlScrolls_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QPoint>("turn");
        QTest::addColumn<QPoint>("direction");
        // A negative turn is one towards the user and moves the view down, to a larger scroll
        // position.
        QTest::newRow("down") << Qt::KeyboardModifiers() << QPoint(0, -120) << QPoint(0, 1);
        QTest::newRow("sideways wheel")
            << Qt::KeyboardModifiers() << QPoint(-120, 0) << QPoint(1, 0);
        QTest::newRow("Shift turns it sideways")
            << Qt::KeyboardModifiers(Qt::ShiftModifier) << QPoint(0, -120) << QPoint(1, 0);
    }
    void wheelWithoutCtrlScrolls() {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QPoint, turn);
        QFETCH(QPoint, direction);
        ShownView shownView(noise(300, 300));
        PictureView& view = shownView.view;
        QVERIFY(shownView.exposed);
        // Away from the start, so that a step in the wrong direction would show as well.
        view.scrollTo({50, 50});
        const QPoint pointer(50, 50);
        QWheelEvent wheel(pointer, view.viewport()->mapToGlobal(pointer), {}, turn, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QCOMPARE(view.zoom(), 1.0);
        const QPoint moved = view.scrollPosition() - QPoint(50, 50);
        // One part of direction is 0, so this asks for movement the right way on the other axis.
        // How far it goes is left open.
        QVERIFY(moved.x() * direction.x() > 0 || moved.y() * direction.y() > 0);
        // Together with the next line this demands that the other axis has not moved at all.
        QCOMPARE(moved.x() * direction.y(), 0);
        QCOMPARE(moved.y() * direction.x(), 0);
    }

    void middleButtonDragsThePicture() {
        ShownView shownView(noise(400, 400));
        PictureView& view = shownView.view;
        QVERIFY(shownView.exposed);
        view.scrollTo({100, 100});
        QWidget* viewport = view.viewport();
        QTest::mousePress(viewport, Qt::MiddleButton, {}, {100, 80});
        // The picture follows the pointer: 40 to the left and 30 up from the press raise the
        // scroll position from 100, 100 to 140, 130.
        QTest::mouseMove(viewport, {60, 50});
        QCOMPARE(view.scrollPosition(), QPoint(140, 130));
        // Counted from the press at 100, 80 this is 30 to the right and 20 down, so the position
        // ends at 100 - 30 = 70 and 100 - 20 = 80.
        QTest::mouseMove(viewport, {130, 100});
        QTest::mouseRelease(viewport, Qt::MiddleButton, {}, {130, 100});
        QCOMPARE(view.scrollPosition(), QPoint(70, 80));
        // Released, moving no longer drags.
        QTest::mouseMove(viewport, {10, 10});
        QCOMPARE(view.scrollPosition(), QPoint(70, 80));
    }

    void newPictureKeepsOrResetsTheView_data() {
        QTest::addColumn<QSize>("next");
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept, same size") << QSize(300, 200) << true;
        QTest::newRow("kept, turned") << QSize(200, 300) << true;
        // At 200 % this is 280 x 180, still larger than the view, but its last scroll position
        // lies before 250, 130.
        QTest::newRow("kept as far as a smaller picture allows") << QSize(140, 90) << true;
        // At 200 % this is 100 x 80 and fits, so both maxima are 0 and the position goes back to
        // the corner.
        QTest::newRow("kept, smaller than the view") << QSize(50, 40) << true;
        QTest::newRow("reset") << QSize(300, 200) << false;
    }
    void newPictureKeepsOrResetsTheView() {
        QFETCH(QSize, next);
        QFETCH(bool, keep);
        ShownView shownView(noise(300, 200));
        PictureView& view = shownView.view;
        QVERIFY(shownView.exposed);
        const QPoint scroll(250, 130);
        view.zoomTo(2, {0, 0});
        view.scrollTo(scroll);
        // Makes sure the start position was reached in full, as the comparisons below are made
        // with it.
        QCOMPARE(view.scrollPosition(), scroll);

        const Bitmap bitmap = noise(next.width(), next.height());
        view.setPicture(Picture::fromBitmap(bitmap),
                        keep ? ViewOnChange::Keep : ViewOnChange::Reset);
        QVERIFY(view.picture().bitmap == bitmap);
        if (keep) {
            QCOMPARE(view.zoom(), 2.0);
            // Each direction is limited on its own, so a turned picture may keep its position down
            // and lose part of the one across.
            QCOMPARE(view.scrollPosition(),
                     QPoint(std::min(scroll.x(), view.horizontalScrollBar()->maximum()),
                            std::min(scroll.y(), view.verticalScrollBar()->maximum())));
            // The range of the bars must follow the new picture at the kept zoom, and not stay
            // that of the old one.
            QCOMPARE(view.horizontalScrollBar()->maximum(),
                     std::max(0, 2 * next.width() - view.viewport()->width()));
        } else {
            QCOMPARE(view.zoom(), 1.0);
            QCOMPARE(view.scrollPosition(), QPoint(0, 0));
        }
        // What is shown is the new picture.
        const QPoint corner = view.pictureAt({0, 0});
        // The pixel that pictureAt names for the corner must be the one painted there, so position
        // and painting agree on the new picture.
        QCOMPARE(shown(view).pixel(0, 0), qtColour(bitmap.pixel(corner.x(), corner.y())));
    }
};

QTEST_MAIN(PictureViewTest)
#include "PictureViewTest.moc"

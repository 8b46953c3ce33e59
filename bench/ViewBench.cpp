// The picture view painting a full-HD view of the 8192 x 8192 synthetic
// image at several zooms, next to a plain copy of a full-HD frame of 32-bit
// pixels (the least any paint costs: Qt copies such a frame to the screen).
// The reduced copies a zoom-out needs are made before the timed paints;
// making them is timed on its own, next to a copy of the picture.
//
//   QT_QPA_PLATFORM=offscreen view_bench --benchmark_repetitions=5
//
// The names end in /8192 so that ratios.py divides them by Copy/8192.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <cstring>
#include <vector>

#include "SyntheticImages.h"
#include "dialogs/PictureView.h"
#include "dialogs/ReducedCopies.h"

namespace orlenta::bench {
namespace {

constexpr int kSize = 8192;
const QSize kViewSize(1920, 1080);

// The synthetic image as an 8-bit gray picture, as an 8-bit file reads.
Bitmap indexedImage() {
    const Bitmap& image = syntheticImage(kSize);
    Bitmap gray = Bitmap::forOverwrite(kSize, kSize, PixelFormat::Indexed8);
    std::vector<Colour> table;
    for (int v = 0; v < 256; ++v)
        table.push_back(Graufarbe(static_cast<std::uint8_t>(v)));
    gray.setColourTable(table);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x)
            gray.row(y)[x] = image.row(y)[3 * x];
    }
    return gray;
}

// What the view is given: the synthetic picture as 24-bit gray, as an 8-bit
// gray file, or as the working frame of a gray picture of 8 or 16 bits.
enum class Shown { Bgr24, Indexed, Gray8, Gray16 };

Bitmap pictureOf(Shown shown) {
    switch (shown) {
        case Shown::Bgr24:
            return syntheticImage(kSize);
        case Shown::Indexed:
            return indexedImage();
        case Shown::Gray8:
            return syntheticFrame(kSize, PixelFormat::Gray8);
        case Shown::Gray16:
            return syntheticFrame(kSize, PixelFormat::Gray16);
    }
    return {};
}

void Copy(benchmark::State& state) {
    const QImage frame(kViewSize, QImage::Format_RGB32);
    QImage target(kViewSize, QImage::Format_RGB32);
    for (auto _ : state) {
        std::memcpy(target.bits(), frame.constBits(),
                    static_cast<std::size_t>(frame.sizeInBytes()));
        benchmark::ClobberMemory();
    }
}

// zoom 0 stands for "fit to window"; the view is scrolled to the middle.
void Paint(benchmark::State& state, double zoom, Shown shown) {
    PictureView view;
    view.resize(kViewSize);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setPicture(Picture::fromBitmap(pictureOf(shown)), ViewOnChange::Reset);
    if (zoom == 0) {
        view.fitToWindow();
    } else {
        view.zoomTo(zoom, {0, 0});
        view.scrollTo(
            {view.horizontalScrollBar()->maximum() / 2, view.verticalScrollBar()->maximum() / 2});
    }
    QImage target(kViewSize, QImage::Format_RGB32);
    view.viewport()->render(&target);  // makes the reduced copies
    for (auto _ : state) {
        view.viewport()->render(&target);
        benchmark::ClobberMemory();
    }
}

void PictureCopy(benchmark::State& state) {
    const Bitmap& image = syntheticImage(kSize);
    for (auto _ : state) {
        Bitmap copy = image;
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
}

// What a first zoom-out to `level` makes: that copy, from the picture.
void Reduce(benchmark::State& state, int level, Shown shown) {
    const Bitmap image = pictureOf(shown);
    for (auto _ : state) {
        ReducedCopies copies;
        benchmark::DoNotOptimize(copies.level(image, level));
    }
}

void atSize(benchmark::internal::Benchmark* b) {
    b->Arg(kSize)->Unit(benchmark::kMillisecond);
}

BENCHMARK(Copy)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1, 1.0, Shown::Bgr24)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom8, 8.0, Shown::Bgr24)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom2of3, 2.0 / 3, Shown::Bgr24)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1of2, 0.5, Shown::Bgr24)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1of3, 1.0 / 3, Shown::Bgr24)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Fit, 0.0, Shown::Bgr24)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1Indexed, 1.0, Shown::Indexed)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom2of3Indexed, 2.0 / 3, Shown::Indexed)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, FitIndexed, 0.0, Shown::Indexed)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1Gray8, 1.0, Shown::Gray8)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom2of3Gray8, 2.0 / 3, Shown::Gray8)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1of3Gray8, 1.0 / 3, Shown::Gray8)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, FitGray8, 0.0, Shown::Gray8)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1Gray16, 1.0, Shown::Gray16)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom2of3Gray16, 2.0 / 3, Shown::Gray16)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1of3Gray16, 1.0 / 3, Shown::Gray16)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, FitGray16, 0.0, Shown::Gray16)->Apply(atSize);
BENCHMARK(PictureCopy)->Apply(atSize);
BENCHMARK_CAPTURE(Reduce, Level1, 1, Shown::Bgr24)->Apply(atSize);
BENCHMARK_CAPTURE(Reduce, Level3, 3, Shown::Bgr24)->Apply(atSize);
BENCHMARK_CAPTURE(Reduce, Level1Gray8, 1, Shown::Gray8)->Apply(atSize);
BENCHMARK_CAPTURE(Reduce, Level1Gray16, 1, Shown::Gray16)->Apply(atSize);

}  // namespace
}  // namespace orlenta::bench

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

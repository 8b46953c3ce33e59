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
void Paint(benchmark::State& state, double zoom, bool indexed) {
    PictureView view;
    view.resize(kViewSize);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setPicture(Picture::fromBitmap(indexed ? indexedImage() : syntheticImage(kSize)),
                    ViewOnChange::Reset);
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
void Reduce(benchmark::State& state, int level) {
    const Bitmap& image = syntheticImage(kSize);
    for (auto _ : state) {
        ReducedCopies copies;
        benchmark::DoNotOptimize(copies.level(image, level));
    }
}

void atSize(benchmark::internal::Benchmark* b) {
    b->Arg(kSize)->Unit(benchmark::kMillisecond);
}

BENCHMARK(Copy)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1, 1.0, false)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom8, 8.0, false)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom2of3, 2.0 / 3, false)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1of2, 0.5, false)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1of3, 1.0 / 3, false)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Fit, 0.0, false)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom1Indexed, 1.0, true)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, Zoom2of3Indexed, 2.0 / 3, true)->Apply(atSize);
BENCHMARK_CAPTURE(Paint, FitIndexed, 0.0, true)->Apply(atSize);
BENCHMARK(PictureCopy)->Apply(atSize);
BENCHMARK_CAPTURE(Reduce, Level1, 1)->Apply(atSize);
BENCHMARK_CAPTURE(Reduce, Level3, 3)->Apply(atSize);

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

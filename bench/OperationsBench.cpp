// Each repair operation next to a plain copy of the same image, in one run;
// ratios.py turns the figures into multiples of the copy.
//
// Operations that work in place get a fresh copy of the image before each
// iteration, outside the timed part; the time of an operation is its own work.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "BenchmarkMain.h"
#include "SyntheticImages.h"
#include "image/BrightnessStretch.h"
#include "image/DefectDetection.h"
#include "image/DefectRemoval.h"
#include "image/GrayFrames.h"
#include "image/LineErrorElimination.h"
#include "image/Mask.h"
#include "image/MissingPixelCompletion.h"
#include "image/PaletteColouring.h"
#include "image/PixelErrorElimination.h"
#include "image/Rotation.h"
#include "image/RowFilling.h"

namespace orlenta::bench {
namespace {

const Bitmap& imageOf(const benchmark::State& state) {
    return syntheticImage(static_cast<int>(state.range(0)));
}

// The gray-level settings of a frame of that format, scaled from 8 bits.
int scaleOf(PixelFormat format) {
    return format == PixelFormat::Gray16 ? 257 : 1;
}

// Runs op on a fresh copy of image per iteration, the copy not timed.
template <typename Op>
void inPlace(benchmark::State& state, const Bitmap& image, Op op) {
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap input = image.clone();
        state.ResumeTiming();
        auto result = op(std::move(input));
        benchmark::DoNotOptimize(result);
    }
}

template <typename Op>
void inPlace(benchmark::State& state, Op op) {
    inPlace(state, imageOf(state), op);
}

// The same picture as the working frame of a gray file: one sample a pixel.
const Bitmap& frameOf(const benchmark::State& state, PixelFormat format) {
    return syntheticFrame(static_cast<int>(state.range(0)), format);
}

// The copy of the image as a frame of that format.
void Copy(benchmark::State& state, PixelFormat format) {
    const Bitmap& image = frameOf(state, format);
    for (auto _ : state) {
        Bitmap copy = image.clone();
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
}

void Copy(benchmark::State& state) {
    Copy(state, PixelFormat::Bgr24);
}

void PixelErrors(benchmark::State& state, Averaging averaging, int radius) {
    const Bitmap& image = imageOf(state);
    const PixelErrorParams params{.abweichung = 64, .averaging = averaging, .radius = radius};
    for (auto _ : state) {
        Repaired result = eliminatePixelErrors(image, params);
        benchmark::DoNotOptimize(result);
    }
}

// The synthetic image as a gray frame, one sample a pixel: Gray8, or Gray16
// with 257 times its samples (white level 65535). Made once per run.
const Bitmap& pixelErrorFrameOf(const benchmark::State& state, PixelFormat format) {
    static std::map<std::pair<int, PixelFormat>, Bitmap> frames;
    const auto size = static_cast<int>(state.range(0));
    Bitmap& frame = frames[{size, format}];
    if (frame.isEmpty()) {
        const Bitmap gray = asGrayFrame(syntheticImage(size));
        frame = gray;
        if (format == PixelFormat::Gray16) {
            frame = Bitmap(size, size, PixelFormat::Gray16);
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x)
                    frame.samples<std::uint16_t>(y)[x] =
                        static_cast<std::uint16_t>(257 * gray.samples<std::uint8_t>(y)[x]);
            }
        }
    }
    return frame;
}

// The same on a gray frame, with abweichung on the frame's scale.
void PixelErrorsGray(benchmark::State& state, PixelFormat format, Averaging averaging, int radius) {
    const Bitmap& frame = pixelErrorFrameOf(state, format);
    const int scale = format == PixelFormat::Gray16 ? 257 : 1;
    const PixelErrorParams params{
        .abweichung = 64 * scale, .averaging = averaging, .radius = radius};
    for (auto _ : state) {
        Repaired result = eliminatePixelErrors(frame, params);
        benchmark::DoNotOptimize(result);
    }
}

// Missing pixels, the mask, line errors and row filling also run on the
// frames of a gray picture, with their settings on the frame's scale.
void MissingPixels(benchmark::State& state, CompletionMethod method, PixelFormat format) {
    inPlace(state, frameOf(state, format), [method](Bitmap input) {
        return completeMissingPixels(std::move(input), {.method = method});
    });
}

void MissingPixels(benchmark::State& state, CompletionMethod method) {
    MissingPixels(state, method, PixelFormat::Bgr24);
}

// The three steps of the mask dialog, each as the user runs it: building on
// "Vorschau" (or on OK when no mask was built), growing and showing the mask
// per press of "1 Pixel", removing on OK.
void MaskBuild(benchmark::State& state, PixelFormat format) {
    const Bitmap& image = frameOf(state, format);
    for (auto _ : state) {
        Mask mask = buildMask(image, 32 * scaleOf(format));
        benchmark::DoNotOptimize(mask);
    }
}

void MaskBuild(benchmark::State& state) {
    MaskBuild(state, PixelFormat::Bgr24);
}

void MaskGrow(benchmark::State& state) {
    const Mask built = buildMask(imageOf(state), 32);
    for (auto _ : state) {
        state.PauseTiming();
        Mask mask = built;
        state.ResumeTiming();
        growMask(mask);
        benchmark::DoNotOptimize(&mask.picture());
    }
}

void MaskRemoval(benchmark::State& state, PixelFormat format) {
    const Bitmap& image = frameOf(state, format);
    Mask mask = buildMask(image, 32 * scaleOf(format));
    growMask(mask);
    inPlace(state, image, [&mask](Bitmap input) { return removeMask(std::move(input), mask); });
}

void MaskRemoval(benchmark::State& state) {
    MaskRemoval(state, PixelFormat::Bgr24);
}

// "Maske entfernen" in the window with the dialog's start values: OK builds
// the mask from the working image (shown in the dialog) and removes it.
void MaskBuildRemove(benchmark::State& state, PixelFormat format) {
    const Bitmap& image = frameOf(state, format);
    const int comparison = 32 * scaleOf(format);
    inPlace(state, image, [&image, comparison](Bitmap input) {
        return removeMask(std::move(input), buildMask(image, comparison));
    });
}

void MaskBuildRemove(benchmark::State& state) {
    MaskBuildRemove(state, PixelFormat::Bgr24);
}

// The tool's "maske" with presses of "1 Pixel" (--wachsen), where nothing
// shows the mask, so only its marks are made.
void MaskTool(benchmark::State& state, int presses, PixelFormat format) {
    const Bitmap& image = frameOf(state, format);
    const int comparison = 32 * scaleOf(format);
    inPlace(state, image, [&image, presses, comparison](Bitmap input) {
        MaskMarks marks = findMarks(image, comparison);
        for (int i = 0; i < presses; ++i) {
            marks = grown(marks);
        }
        return removeMask(std::move(input), marks);
    });
}

void MaskTool(benchmark::State& state, int presses) {
    MaskTool(state, presses, PixelFormat::Bgr24);
}

void LineErrors(benchmark::State& state, PixelFormat format) {
    const LineErrorParams params{.abweichung = LineErrorParams{}.abweichung * scaleOf(format)};
    inPlace(state, frameOf(state, format),
            [&params](Bitmap input) { return eliminateLineErrors(std::move(input), params); });
}

void LineErrors(benchmark::State& state) {
    LineErrors(state, PixelFormat::Bgr24);
}

void RowFilling(benchmark::State& state, bool wholeRow, PixelFormat format) {
    const int scale = scaleOf(format);
    const RowFillingParams defaults;
    const RowFillingParams params{.grenzwert = defaults.grenzwert * scale,
                                  .anstieg = defaults.anstieg * scale,
                                  .differenz = defaults.differenz * scale,
                                  .gesamteZeile = wholeRow};
    inPlace(state, frameOf(state, format),
            [&params](Bitmap input) { return fillRows(std::move(input), params); });
}

void RowFilling(benchmark::State& state, bool wholeRow) {
    RowFilling(state, wholeRow, PixelFormat::Bgr24);
}

void Stretch(benchmark::State& state) {
    inPlace(state, [](Bitmap input) { return stretchBrightness(std::move(input)); });
}

void PaletteColouring(benchmark::State& state) {
    const Bitmap& image = imageOf(state);
    std::mt19937 generator(1);
    std::uniform_int_distribution<int> blue(0, 255);
    for (auto _ : state) {
        Bitmap result = colourBelowThreshold(
            image, 32, [&] { return static_cast<std::uint8_t>(blue(generator)); });
        benchmark::DoNotOptimize(result);
    }
}

void Rotation(benchmark::State& state) {
    const Bitmap& image = imageOf(state);
    for (auto _ : state) {
        Bitmap result = rotateClockwise(image);
        benchmark::DoNotOptimize(result);
    }
}

void StretchFrame(benchmark::State& state, PixelFormat format) {
    inPlace(state, frameOf(state, format),
            [](Bitmap input) { return stretchBrightness(std::move(input)); });
}

void PaletteColouringFrame(benchmark::State& state, PixelFormat format) {
    const Bitmap& image = frameOf(state, format);
    std::mt19937 generator(1);
    std::uniform_int_distribution<int> blue(0, 255);
    // The threshold in the frame's scale, as the window passes it.
    const int grenzwert = format == PixelFormat::Gray16 ? 32 * 257 : 32;
    for (auto _ : state) {
        Bitmap result = colourBelowThreshold(
            image, grenzwert, [&] { return static_cast<std::uint8_t>(blue(generator)); });
        benchmark::DoNotOptimize(result);
    }
}

void RotationFrame(benchmark::State& state, PixelFormat format) {
    const Bitmap& image = frameOf(state, format);
    for (auto _ : state) {
        Bitmap result = rotateClockwise(image);
        benchmark::DoNotOptimize(result);
    }
}

// A list of a few columns and rows and a hot pixel in every 1000.
DefectList defectListFor(int size) {
    DefectList list;
    list.columns = {1, size / 3, size / 3 + 1, size - 1};
    list.rows = {0, size / 2, size / 2 + 2};
    std::mt19937 random(5);
    std::uniform_int_distribution<int> position(0, size - 1);
    for (std::int64_t i = 0; i < std::int64_t{size} * size / 1000; ++i)
        list.pixels.push_back({position(random), position(random)});
    return list;
}

void DefectRemovalFrame(benchmark::State& state, PixelFormat format) {
    const DefectList list = defectListFor(static_cast<int>(state.range(0)));
    inPlace(state, frameOf(state, format),
            [&list](Bitmap input) { return removeDefects(std::move(input), list); });
}

// The picture as its own dark and bright frame, the threshold from its noise.
void DefectDetectionFrame(benchmark::State& state, PixelFormat format) {
    const Bitmap& image = frameOf(state, format);
    for (auto _ : state) {
        DefectList found = findDefects({image, image, std::nullopt});
        benchmark::DoNotOptimize(found);
    }
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(2049)->Arg(8192)->Unit(benchmark::kMillisecond);
}

BENCHMARK(Copy)->Apply(sizes);
BENCHMARK_CAPTURE(Copy, Gray8, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(Copy, Gray16, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrors, LeftRight, Averaging::LeftRight, 2)->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrors, FourNeighbours, Averaging::FourNeighbours, 2)->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrors, Radius2, Averaging::Radius, 2)->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrors, Radius50, Averaging::Radius, 50)->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrorsGray, Gray8LeftRight, PixelFormat::Gray8, Averaging::LeftRight, 2)
    ->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrorsGray, Gray8FourNeighbours, PixelFormat::Gray8,
                  Averaging::FourNeighbours, 2)
    ->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrorsGray, Gray8Radius2, PixelFormat::Gray8, Averaging::Radius, 2)
    ->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrorsGray, Gray8Radius50, PixelFormat::Gray8, Averaging::Radius, 50)
    ->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrorsGray, Gray16LeftRight, PixelFormat::Gray16, Averaging::LeftRight, 2)
    ->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrorsGray, Gray16FourNeighbours, PixelFormat::Gray16,
                  Averaging::FourNeighbours, 2)
    ->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrorsGray, Gray16Radius2, PixelFormat::Gray16, Averaging::Radius, 2)
    ->Apply(sizes);
BENCHMARK_CAPTURE(PixelErrorsGray, Gray16Radius50, PixelFormat::Gray16, Averaging::Radius, 50)
    ->Apply(sizes);
BENCHMARK_CAPTURE(MissingPixels, Simple, CompletionMethod::Simple)->Apply(sizes);
BENCHMARK_CAPTURE(MissingPixels, Extended, CompletionMethod::Extended)->Apply(sizes);
BENCHMARK(MaskBuild)->Apply(sizes);
BENCHMARK(MaskGrow)->Apply(sizes);
BENCHMARK(MaskRemoval)->Apply(sizes);
BENCHMARK(MaskBuildRemove)->Apply(sizes);
BENCHMARK_CAPTURE(MaskTool, NoPress, 0)->Apply(sizes);
BENCHMARK_CAPTURE(MaskTool, OnePress, 1)->Apply(sizes);
BENCHMARK(LineErrors)->Apply(sizes);
BENCHMARK_CAPTURE(RowFilling, Edges, false)->Apply(sizes);
BENCHMARK_CAPTURE(RowFilling, WholeRow, true)->Apply(sizes);
BENCHMARK_CAPTURE(MissingPixels, SimpleGray8, CompletionMethod::Simple, PixelFormat::Gray8)
    ->Apply(sizes);
BENCHMARK_CAPTURE(MissingPixels, SimpleGray16, CompletionMethod::Simple, PixelFormat::Gray16)
    ->Apply(sizes);
BENCHMARK_CAPTURE(MissingPixels, ExtendedGray8, CompletionMethod::Extended, PixelFormat::Gray8)
    ->Apply(sizes);
BENCHMARK_CAPTURE(MissingPixels, ExtendedGray16, CompletionMethod::Extended, PixelFormat::Gray16)
    ->Apply(sizes);
BENCHMARK_CAPTURE(MaskBuild, Gray8, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(MaskBuild, Gray16, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(MaskRemoval, Gray8, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(MaskRemoval, Gray16, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(MaskBuildRemove, Gray8, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(MaskBuildRemove, Gray16, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(MaskTool, NoPressGray8, 0, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(MaskTool, NoPressGray16, 0, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(MaskTool, OnePressGray8, 1, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(MaskTool, OnePressGray16, 1, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(LineErrors, Gray8, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(LineErrors, Gray16, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(RowFilling, EdgesGray8, false, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(RowFilling, EdgesGray16, false, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(RowFilling, WholeRowGray8, true, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(RowFilling, WholeRowGray16, true, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK(Stretch)->Apply(sizes);
BENCHMARK(PaletteColouring)->Apply(sizes);
BENCHMARK(Rotation)->Apply(sizes);
BENCHMARK_CAPTURE(StretchFrame, Gray8, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(StretchFrame, Gray16, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(PaletteColouringFrame, Gray8, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(PaletteColouringFrame, Gray16, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(RotationFrame, Gray8, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(RotationFrame, Gray16, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(DefectRemovalFrame, Bgr24, PixelFormat::Bgr24)->Apply(sizes);
BENCHMARK_CAPTURE(DefectRemovalFrame, Gray8, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(DefectRemovalFrame, Gray16, PixelFormat::Gray16)->Apply(sizes);
BENCHMARK_CAPTURE(DefectDetectionFrame, Bgr24, PixelFormat::Bgr24)->Apply(sizes);
BENCHMARK_CAPTURE(DefectDetectionFrame, Gray8, PixelFormat::Gray8)->Apply(sizes);
BENCHMARK_CAPTURE(DefectDetectionFrame, Gray16, PixelFormat::Gray16)->Apply(sizes);

}  // namespace
}  // namespace orlenta::bench

int main(int argc, char** argv) {
    // The largest image and four more buffers of its size.
    return orlenta::bench::runBenchmarks(argc, argv, 5);
}

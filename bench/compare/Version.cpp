// One version of the operations, built with the namespace renamed (see
// compare.sh) so that two versions link into one program. Exposes plain
// functions whose names carry the version's suffix.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "image/PixelErrorElimination.h"
#include "image/Rotation.h"

#define ORLENTA_JOIN2(a, b) a##b
#define ORLENTA_JOIN(a, b) ORLENTA_JOIN2(a, b)
#define ORLENTA_VERSIONED(name) ORLENTA_JOIN(name, ORLENTA_VERSION_SUFFIX)

namespace {

std::unique_ptr<orlenta::Bitmap> image;

}  // namespace

// Takes a copy of the 24-bit pixels that the operations will read.
void ORLENTA_VERSIONED(load)(const std::uint8_t* pixels, int width, int height,
                             std::size_t stride) {
    image = std::make_unique<orlenta::Bitmap>(orlenta::Bitmap::forOverwrite(width, height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(image->row(y), pixels + static_cast<std::size_t>(y) * stride, stride);
    }
}

// Milliseconds for one run of the operation: "lr", "4n", "rN" (radius N) or
// "rot".
double ORLENTA_VERSIONED(run)(const std::string& operation) {
    using orlenta::Averaging;
    const auto start = std::chrono::steady_clock::now();
    if (operation == "rot") {
        const orlenta::Bitmap result = orlenta::rotateClockwise(*image);
        asm volatile("" : : "r"(result.row(0)) : "memory");
    } else {
        const Averaging averaging = operation == "lr"   ? Averaging::LeftRight
                                    : operation == "4n" ? Averaging::FourNeighbours
                                                        : Averaging::Radius;
        const int radius = averaging == Averaging::Radius ? std::stoi(operation.substr(1)) : 0;
        const orlenta::Repaired result =
            orlenta::eliminatePixelErrors(*image, {64, averaging, radius, false});
        asm volatile("" : : "r"(result.image.row(0)) : "memory");
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

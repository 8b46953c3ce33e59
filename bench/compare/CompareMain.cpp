// Runs an operation of two versions of the code by turns in one process, with
// a plain copy of the image before each pair, and prints the medians. Built
// by compare.sh.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SyntheticImages.h"

void loadA(const std::uint8_t* pixels, int width, int height, std::size_t stride);
void loadB(const std::uint8_t* pixels, int width, int height, std::size_t stride);
double runA(const std::string& operation);
double runB(const std::string& operation);

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OPERATION SIZE ITERATIONS\n", argv[0]);
        return 2;
    }
    const std::string operation = argv[1];
    const int size = std::atoi(argv[2]);
    const int iterations = std::atoi(argv[3]);
    // As the benchmark's warm mode: freed memory stays in the process, so
    // no run pays for fresh pages.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    { std::vector<std::uint8_t> pages(static_cast<std::size_t>(size) * size * 3 * 6, 1); }

    const auto& image = orlenta::bench::syntheticImage(size);
    loadA(image.row(0), image.width(), image.height(), image.stride());
    loadB(image.row(0), image.width(), image.height(), image.stride());
    // ORLENTA_COMPARE_BLOCK=N runs each of copy, A and B N times in a row, as
    // a benchmark loop does, so that each finds the caches as it left them.
    const char* blockText = std::getenv("ORLENTA_COMPARE_BLOCK");
    const int block = std::max(1, blockText != nullptr ? std::atoi(blockText) : 1);
    std::vector<double> copies, a, b;
    for (int i = 0; i < iterations; i += block) {
        for (int k = 0; k < block; ++k) {
            const auto start = std::chrono::steady_clock::now();
            {
                // A write access gives the copy pixels of its own.
                auto copy = image;
                asm volatile("" : : "r"(copy.row(0)) : "memory");
            }
            copies.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        const bool aFirst = (i / block) % 2 == 0;
        for (int k = 0; k < block; ++k) {
            (aFirst ? a : b).push_back(aFirst ? runA(operation) : runB(operation));
        }
        for (int k = 0; k < block; ++k) {
            (aFirst ? b : a).push_back(aFirst ? runB(operation) : runA(operation));
        }
    }
    std::printf("%s %d: copy %.3f ms, A %.3f ms (%.2f x), B %.3f ms (%.2f x), B / A %.3f\n",
                operation.c_str(), size, median(copies), median(a), median(a) / median(copies),
                median(b), median(b) / median(copies), median(b) / median(a));
}

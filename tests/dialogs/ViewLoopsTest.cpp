// The picture view's vector loops against the plain rule, under every
// instruction set, at every length around the vectors' sizes.

#include "dialogs/ViewLoops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/EveryTarget.h"

namespace orlenta {
namespace {

using testing_support::forEveryTarget;

// The reference the loops have to match bit for bit. The weight is the share of b in 256ths, and
// 128 rounds to the nearest value. Weight 0 gives a exactly, but 255 does not quite reach b: from
// 0 to 255 it gives (255 * 255 + 128) >> 8 = 254.
std::uint8_t mixed(int a, int b, int weight) {
    return static_cast<std::uint8_t>((a * (256 - weight) + b * weight + 128) >> 8);
}

// Each length from 0 up to this is tried, so the remainder after the last full vector is covered
// as well as the vectors.
constexpr std::size_t kLongest = 100;

TEST(ViewLoops, MixRowsByteByByte) {
    forEveryTarget([] {
        // Seeded inside the function run for each target, so every instruction set gets the same
        // rows.
        std::mt19937 random(1);
        for (std::size_t count = 0; count <= kLongest; ++count) {
            for (const std::uint16_t weight : {0, 1, 128, 255}) {
                // One byte more than the loop may fill; its 0xAB has to survive, or the loop wrote
                // past count.
                std::vector<std::uint8_t> upper(count), lower(count), out(count + 1, 0xAB);
                for (std::size_t i = 0; i < count; ++i) {
                    upper[i] = static_cast<std::uint8_t>(random());
                    lower[i] = static_cast<std::uint8_t>(random());
                }
                mixRows(upper.data(), lower.data(), out.data(), count, weight);
                for (std::size_t i = 0; i < count; ++i)
                    ASSERT_EQ(out[i], mixed(upper[i], lower[i], weight)) << count << " at " << i;
                ASSERT_EQ(out[count], 0xAB) << "wrote past the end";
            }
        }
    });
}

// A mixed row of random bytes with the slack the loops may read past it, and
// taps anywhere in it, neighbours or not in order, as zooms give them.
struct MixedRow {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> offsets;
    std::vector<std::uint16_t> weights;

    // Fills one weight per pixel, repeated weightsAPixel times: the colour loops take four equal
    // weights for each pixel, the gray loop one.
    MixedRow(std::mt19937& random, std::size_t count, int bytesPerPixel, int weightsAPixel) {
        // Two pixels more than count, so that each tap has a right neighbour even in the shortest
        // rows.
        const std::size_t pixels = count + 2;
        bytes.resize(bytesPerPixel * pixels + 8);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(random());
        for (std::size_t i = 0; i < count; ++i) {
            // Offsets are in bytes and start at a whole pixel. The last pixel is left out as a
            // start since its neighbour would lie outside: with count 5 and 3 bytes there are 7
            // pixels, the largest offset is 15, and its neighbour takes bytes 18 to 20 of 21,
            // before the 8 bytes of slack.
            offsets.push_back(bytesPerPixel * static_cast<std::int32_t>(random() % (pixels - 1)));
            const auto weight = static_cast<std::uint16_t>(random() % 256);
            for (int c = 0; c < weightsAPixel; ++c)
                weights.push_back(weight);
        }
    }
};

TEST(ViewLoops, MixPixelNeighboursChannelByChannel) {
    forEveryTarget([] {
        std::mt19937 random(2);
        for (const int bytesPerPixel : {3, 4}) {
            for (std::size_t count = 0; count <= kLongest; ++count) {
                const MixedRow row(random, count, bytesPerPixel, 4);
                std::vector<std::uint32_t> out(count + 1, 0xABABABAB);
                mixPixelNeighbours(row.bytes.data(), row.offsets.data(), row.weights.data(),
                                   out.data(), count, bytesPerPixel);
                for (std::size_t i = 0; i < count; ++i) {
                    const std::uint8_t* p = row.bytes.data() + row.offsets[i];
                    // The result is opaque, with channel 0 in the lowest byte. A fourth source
                    // byte is not looked at, so its random value must not show up in the alpha.
                    std::uint32_t expected = 0xFF000000u;
                    for (int c = 0; c < 3; ++c) {
                        // The four weights of a pixel are equal, so the first one serves for all
                        // channels.
                        expected |=
                            std::uint32_t{mixed(p[c], p[c + bytesPerPixel], row.weights[4 * i])}
                            << (8 * c);
                    }
                    ASSERT_EQ(out[i], expected)
                        << bytesPerPixel << " bytes, " << count << " at " << i;
                }
                ASSERT_EQ(out[count], 0xABABABABu) << "wrote past the end";
            }
        }
    });
}

TEST(ViewLoops, MixGrayNeighboursIntoOpaqueGrays) {
    forEveryTarget([] {
        std::mt19937 random(3);
        for (std::size_t count = 0; count <= kLongest; ++count) {
            const MixedRow row(random, count, 1, 1);
            std::vector<std::uint32_t> out(count + 1, 0xABABABAB);
            mixGrayNeighbours(row.bytes.data(), row.offsets.data(), row.weights.data(), out.data(),
                              count);
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t* p = row.bytes.data() + row.offsets[i];
                const std::uint32_t gray = mixed(p[0], p[1], row.weights[i]);
                // The multiplication copies the gray into the three colour bytes: 0x80 becomes
                // 0x808080.
                ASSERT_EQ(out[i], 0xFF000000u | gray * 0x010101u) << count << " at " << i;
            }
            ASSERT_EQ(out[count], 0xABABABABu) << "wrote past the end";
        }
    });
}

// Run for 8-bit and 16-bit samples. With first set the samples replace whatever the sums hold,
// otherwise they are added.
template <typename T>
void addsSamplesToSums() {
    std::mt19937 random(4);
    for (std::size_t count = 0; count <= kLongest; ++count) {
        for (const bool first : {true, false}) {
            std::vector<T> samples(count);
            // Both have one element more than there are samples. It starts equal in both, so the
            // comparison of the whole vectors also finds a write past the end.
            std::vector<std::uint32_t> sums(count + 1), expected(count + 1);
            for (std::size_t i = 0; i <= count; ++i)
                sums[i] = expected[i] = static_cast<std::uint32_t>(random() % 100000);
            for (std::size_t i = 0; i < count; ++i) {
                samples[i] = static_cast<T>(random());
                // For the first row the old sum is dropped, as the sums need no clearing
                // beforehand.
                expected[i] = first ? samples[i] : expected[i] + samples[i];
            }
            addToSums(samples.data(), count, sums.data(), first);
            ASSERT_EQ(sums, expected) << count << (first ? ", first row" : "");
        }
    }
}

TEST(ViewLoops, AddSamplesToColumnSums) {
    forEveryTarget([] {
        addsSamplesToSums<std::uint8_t>();
        addsSamplesToSums<std::uint16_t>();
    });
}

// Every pixel gray, then one channel of one pixel off, anywhere in the row.
TEST(ViewLoops, GrayRowsAndTheOnePixelThatIsNot) {
    forEveryTarget([] {
        // Zero pixels count as gray, since nothing in the row differs.
        for (std::size_t pixels = 0; pixels <= 70; ++pixels) {
            std::vector<std::uint8_t> row(3 * pixels);
            for (std::size_t i = 0; i < pixels; ++i)
                row[3 * i] = row[3 * i + 1] = row[3 * i + 2] = static_cast<std::uint8_t>(7 * i);
            ASSERT_TRUE(isGrayRow(row.data(), pixels)) << pixels;
            for (std::size_t i = 0; i < 3 * pixels; ++i) {
                std::vector<std::uint8_t> off = row;
                // 255 wraps to 0, which still differs from the other two channels.
                off[i] = static_cast<std::uint8_t>(off[i] + 1);
                ASSERT_FALSE(isGrayRow(off.data(), pixels)) << pixels << ", byte " << i;
            }
        }
    });
}

}  // namespace
}  // namespace orlenta

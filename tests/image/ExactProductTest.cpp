#include "image/ExactProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "image/reference/ReferenceOperations.h"

namespace orlenta {
namespace {

// The division rounds to 64 significant bits and the cast again to 53, which can end in a
// different last bit than a single rounding.
double viaLongDouble(std::int64_t num, std::int64_t den) {
    return static_cast<double>(static_cast<long double>(num) / static_cast<long double>(den));
}

// The product is exact before the cast: k has at most 8 bits and w 53, together 61, and the 80-bit
// type holds 64.
long long truncatedViaLongDouble(int k, double w) {
    return static_cast<long long>(static_cast<long double>(k) * static_cast<long double>(w));
}

TEST(ExtendedQuotient, RoundsTwiceLikeAnExtendedDivisionStoredAsDouble) {
    if (!reference::kHasExtendedPrecision) GTEST_SKIP() << "needs 80-bit long double";
    // Plain double division rounds these once and differs in the last bit.
    for (const auto& [num, den] :
         {std::pair{115, 2051}, std::pair{1999, 2055}, std::pair{41, 2067}}) {
        EXPECT_NE(extendedQuotient(num, den), static_cast<double>(num) / den) << num << "/" << den;
        EXPECT_EQ(extendedQuotient(num, den), viaLongDouble(num, den)) << num << "/" << den;
    }
    // Counts the quotients where the second rounding matters, so the sweep cannot pass without
    // having met one.
    int differing = 0;
    for (int den = 1; den <= 2100; ++den) {
        for (int num = 1; num <= den; ++num) {
            const double q = extendedQuotient(num, den);
            ASSERT_EQ(q, viaLongDouble(num, den)) << num << "/" << den;
            if (q != static_cast<double>(num) / den) ++differing;
        }
    }
    EXPECT_GT(differing, 0);
    std::mt19937_64 engine(7);
    for (int i = 0; i < 200000; ++i) {
        // Adding 1 keeps den above zero, and num falls in 1 to den, so these quotients lie above 0
        // and at most at 1.
        const auto den = static_cast<std::int64_t>(engine() % (std::uint64_t{1} << 28)) + 1;
        const auto num = static_cast<std::int64_t>(engine() % static_cast<std::uint64_t>(den)) + 1;
        ASSERT_EQ(extendedQuotient(num, den), viaLongDouble(num, den)) << num << "/" << den;
    }
    // Quotients above 1, as the brightness stretch needs them: 256 over a gray range.
    for (int den = 1; den <= 255; ++den) {
        ASSERT_EQ(extendedQuotient(256, den), viaLongDouble(256, den)) << den;
    }
    EXPECT_EQ(extendedQuotient(0, 5), 0.0);
    EXPECT_EQ(extendedQuotient(6, 3), 2.0);
}

TEST(ExactFactor, TruncatesTheUnroundedProduct) {
    struct Case {
        int k;
        int num, den;
        long long expected;
    };
    const Case cases[] = {
        {60, 1, 3, 19},                           // the double nearest 1/3 lies below it
        {60, 2, 3, 39},                           // likewise 2/3
        {255, 1, 3, 84},                          // 255/3 = 85 exactly, the product just below
        {255, 2, 3, 169},     {-155, 1, 2, -77},  // toward zero, not down
        {3, 256, 6, 127},                         // 256/6 lies just below 128/3
        {50, 256, 100, 128},                      // the double nearest 2.56 lies above it
        {99, 256, 100, 253},  {100, 256, 255, 100},
        {255, 256, 255, 255},  // the double nearest 256/255 lies below it
        {0, 1, 3, 0},         {-255, 1, 1, -255},
    };
    for (const Case& c : cases) {
        const double w = extendedQuotient(c.num, c.den);
        EXPECT_EQ(ExactFactor(w).truncatedProduct(c.k), c.expected)
            << c.k << " * " << c.num << "/" << c.den;
    }
    // Plain double products round 60 * (1/3) up to 20; the rule must not.
    EXPECT_EQ(static_cast<long long>(60 * extendedQuotient(1, 3)), 20);
}

TEST(ExactFactor, AgreesWithLongDoubleOnEveryDifferenceAndManyWeights) {
    if (!reference::kHasExtendedPrecision) GTEST_SKIP() << "needs 80-bit long double";
    std::mt19937_64 engine(11);
    for (int i = 0; i < 3000; ++i) {
        // The first half keeps den at 300 or less, where k is often a multiple of it and the exact
        // product sits right beside an integer; the second half goes up to 2^28.
        const auto den = static_cast<std::int64_t>(engine() % (i < 1500 ? 300 : (1u << 28))) + 1;
        const auto num = static_cast<std::int64_t>(engine() % static_cast<std::uint64_t>(den)) + 1;
        const double w =
            i % 7 == 0 ? extendedQuotient(256, num % 255 + 1) : extendedQuotient(num, den);
        const ExactFactor factor(w);
        // Covers the differences of two gray values in both directions.
        for (int k = -255; k <= 255; ++k) {
            ASSERT_EQ(factor.truncatedProduct(k), truncatedViaLongDouble(k, w)) << k << " * " << w;
        }
    }
}

// Samples of deep frames: products of up to 69 bits, beyond what long double
// holds exactly, so these are checked against the rational they stand for.
TEST(ExactFactor, WideProductsTruncateLikeTheNarrowOnes) {
    if (!reference::kHasExtendedPrecision) GTEST_SKIP() << "needs 80-bit long double";
    std::mt19937_64 engine(13);
    for (int i = 0; i < 2000; ++i) {
        const auto den = static_cast<std::int64_t>(engine() % 65535) + 1;
        const std::int64_t num =
            i % 2 == 0 ? 65536 : static_cast<std::int64_t>(engine() % 65536) + 1;
        const double w = extendedQuotient(num, den);
        const ExactFactor factor(w);
        const std::int64_t atDen = factor.truncatedWideProduct(den);
        ASSERT_TRUE(atDen == num || atDen == num - 1) << num << "/" << den;
        const bool below = atDen == num - 1;
        // Up to 2^11 the product still fits long double's 64 bits.
        for (int k = -2048; k <= 2048; k += 1 + static_cast<int>(engine() % 7)) {
            ASSERT_EQ(factor.truncatedWideProduct(k), truncatedViaLongDouble(k, w))
                << k << " * " << num << "/" << den;
        }
        for (int j = 0; j < 64; ++j) {
            const auto k = static_cast<std::int64_t>(engine() % 65536);
            const std::int64_t whole = k * num / den;
            const std::int64_t got = factor.truncatedWideProduct(k);
            if (k * num % den != 0) {
                // Far from a whole number the double's last bit cannot matter.
                ASSERT_EQ(got, whole) << k << " * " << num << "/" << den;
            } else {
                // On one, the side of the double decides, the same for every k.
                ASSERT_EQ(got, whole == 0 ? 0 : whole - (below ? 1 : 0))
                    << k << " * " << num << "/" << den;
            }
        }
    }
    // The double nearest 1/3 lies below it: 3 * 21845 * (1/3) gives one less.
    EXPECT_EQ(ExactFactor(extendedQuotient(1, 3)).truncatedWideProduct(65535), 21844);
    EXPECT_EQ(ExactFactor(extendedQuotient(65536, 1)).truncatedWideProduct(65535),
              std::int64_t{65535} * 65536);
    EXPECT_EQ(ExactFactor(extendedQuotient(1, 3)).truncatedWideProduct(-65535), -21844);
}

// Trunc(k * w) from w's exact value in 128 bits.
long long truncatedExactly(long long k, double w) {
    int e = 0;
    const auto m = static_cast<long long>(std::ldexp(std::frexp(w, &e), 53));
    __extension__ using Wide = __int128;
    const Wide product = static_cast<Wide>(k) * m;
    return static_cast<long long>(product / (Wide{1} << (53 - e)));
}

// Differences of 16-bit samples and more, beyond what the narrow product
// holds, with weights of line interpolation and of stretches to 16 bits.
TEST(ExactFactor, WideProductIsExactForSixteenBitDifferences) {
    std::mt19937_64 engine(12);
    for (int i = 0; i < 4000; ++i) {
        const auto den = static_cast<std::int64_t>(engine() % (i < 2000 ? 3000 : (1u << 28))) + 1;
        const auto num = static_cast<std::int64_t>(engine() % static_cast<std::uint64_t>(den)) + 1;
        const double w =
            i % 5 == 0 ? extendedQuotient(65536, num % 65535 + 1) : extendedQuotient(num, den);
        const ExactFactor factor(w);
        for (int j = 0; j < 64; ++j) {
            const auto k = static_cast<std::int64_t>(engine() % 131071) - 65535;
            ASSERT_EQ(factor.truncatedWideProduct(k), truncatedExactly(k, w)) << k << " * " << w;
        }
        for (const std::int64_t k : {std::int64_t{0}, std::int64_t{65535}, std::int64_t{-65535},
                                     std::int64_t{2147483647}, std::int64_t{-2147483647}}) {
            ASSERT_EQ(factor.truncatedWideProduct(k), truncatedExactly(k, w)) << k << " * " << w;
        }
        for (int k = -255; k <= 255; k += 17) {
            ASSERT_EQ(factor.truncatedWideProduct(k), factor.truncatedProduct(k))
                << k << " * " << w;
        }
    }
    // 15420 * (1/3) is 5140 exactly; the double nearest 1/3 lies below it.
    EXPECT_EQ(ExactFactor(extendedQuotient(1, 3)).truncatedWideProduct(15420), 5139);
    EXPECT_EQ(ExactFactor(extendedQuotient(1, 3)).truncatedWideProduct(-15420), -5139);
}

}  // namespace
}  // namespace orlenta

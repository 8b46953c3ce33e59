/*
 * Finds the range that is stretched onto 16-bit samples and words the German notes about it. A
 * reader feeds its values to RangeFinder, then gives the one resulting range to both
 * SixteenBitScale and the note function, so that the note tells what was really applied.
 */
#include "codecs/ScaledSamples.h"

#include <algorithm>
#include <cstdio>

namespace orlenta::codec {

namespace {

constexpr const char* kFloatScaled = "Gleitkommawerte von %s bis %s auf 0 bis 65535 skaliert";
constexpr const char* kValuesScaled = "Werte von %s bis %s auf 0 bis 65535 skaliert";
constexpr const char* kSignedShifted = "Werte mit Vorzeichen um %lld verschoben";
constexpr const char* kReduced = "%d-Bit-Werte auf 16 Bit gerundet";

// Six significant digits with a decimal comma.
std::string number(double v) {
    // The longest result, such as "-1.23457e+308", fits easily. 1234.5678 becomes "1234.57" and
    // then "1234,57".
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    std::string out(text);
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

std::string withRange(const char* format, ValueRange range) {
    char text[160];
    // The temporary strings live until the call ends, so their pointers stay valid while snprintf
    // reads them.
    std::snprintf(text, sizeof text, format, number(range.low).c_str(), number(range.high).c_str());
    return text;
}

}  // namespace

ValueRange RangeFinder::floatRange() const noexcept {
    if (!any_ || (low_ >= 0 && high_ <= 1)) return {0, 1};
    return {low_, high_};
}

ValueRange RangeFinder::valueRange() const noexcept {
    if (!any_) return {0, 1};
    return {low_, high_};
}

// A range of a single value gets factor 0 instead of a division by zero. For 100 to 300 the factor
// is 327.675, so 140 becomes 13107.
SixteenBitScale::SixteenBitScale(ValueRange range) noexcept
    : low_(range.low), factor_(range.high > range.low ? 65535 / (range.high - range.low) : 0) {}

std::string floatScaleNote(ValueRange range) {
    return withRange(kFloatScaled, range);
}

std::string valueScaleNote(ValueRange range) {
    return withRange(kValuesScaled, range);
}

std::string signedShiftNote(long long offset) {
    char text[96];
    std::snprintf(text, sizeof text, kSignedShifted, offset);
    return text;
}

std::string reducedToSixteenBitsNote(int bits) {
    char text[96];
    std::snprintf(text, sizeof text, kReduced, bits);
    return text;
}

}  // namespace orlenta::codec

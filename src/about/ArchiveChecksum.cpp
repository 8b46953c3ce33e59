/*
 * Yields both sides of a checksum comparison, a digest decoded from text and one computed over a
 * device, each as 32 raw bytes that can be compared directly.
 */
#include "about/ArchiveChecksum.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <algorithm>

namespace orlenta {

namespace {

constexpr qsizetype kHexDigits = 64;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<QByteArray> parseChecksumFile(const QByteArray& text) {
    if (text.size() < kHexDigits) return std::nullopt;
    const QByteArray digits = text.left(kHexDigits);
    if (!std::all_of(digits.begin(), digits.end(), isHexDigit)) return std::nullopt;
    // A longer run is some other hash.
    if (text.size() > kHexDigits && isHexDigit(text[kHexDigits])) return std::nullopt;
    return QByteArray::fromHex(digits);
}

std::optional<QByteArray> sha256Of(QIODevice& file) {
    if (!file.seek(0)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A hash of only part of the file must not be returned, so the device has to stand at its end
    // after the reading.
    if (!hash.addData(&file) || !file.atEnd()) return std::nullopt;
    return hash.result();
}

}  // namespace orlenta

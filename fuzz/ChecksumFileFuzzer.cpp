// The update check's checksum file, "<archive>.sha256": any bytes give the
// 32 bytes its first 64 hex digits stand for, or none. A file as sha256sum
// writes it for the input names the input's hash.

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <cstddef>
#include <cstdint>

#include "about/ArchiveChecksum.h"

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QByteArray> parsed = orlenta::parseChecksumFile(input);
    qsizetype run = 0;
    while (run < input.size() && isHexDigit(input[run]))
        ++run;
    if (parsed.has_value() != (run == 64)) __builtin_trap();
    if (parsed && (parsed->size() != 32 || parsed->toHex() != input.left(64).toLower()))
        __builtin_trap();

    QBuffer archive(&input);
    if (!archive.open(QIODevice::ReadOnly)) __builtin_trap();
    const std::optional<QByteArray> hash = orlenta::sha256Of(archive);
    const QByteArray expected = QCryptographicHash::hash(input, QCryptographicHash::Sha256);
    if (hash != expected) __builtin_trap();
    if (orlenta::parseChecksumFile(expected.toHex() + "  orlenta.zip\n") != expected)
        __builtin_trap();
    return 0;
}

// The update check's version file: its first line stands for the
// Content-Type the server sends, the rest for the body. Whatever arrives
// decodes to text and reads as a finite version number or none.

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "about/ServerVersion.h"

namespace {

void check(const QString& text) {
    const std::optional<double> version = orlenta::parseServerVersion(text);
    if (version && (!std::isfinite(*version) || *version < 0)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? QByteArray() : input.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? input : input.mid(lineEnd + 1);
    check(orlenta::decodeText(body, contentType));
    check(QString::fromLatin1(body));
    return 0;
}

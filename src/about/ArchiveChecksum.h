#pragma once

// The archive's checksum file on the update server, "<archive>.sha256", as
// sha256sum writes it: 64 hex digits, then usually two blanks and the name.

#include <QByteArray>
#include <optional>

class QIODevice;

namespace orlenta {

// The 32 bytes the file's first 64 hex digits (either case) stand for; none
// when it does not start with exactly 64 of them.
std::optional<QByteArray> parseChecksumFile(const QByteArray& text);

// The SHA-256 of all of file, read from its start; none when it cannot be read.
std::optional<QByteArray> sha256Of(QIODevice& file);

}  // namespace orlenta

#pragma once

// The version file on the update server: its text starts with the version
// number written as major + minor / 100 with a comma as the decimal separator,
// whatever the user's settings (1,03 for version 1.3).

#include <QByteArray>
#include <QString>
#include <optional>

namespace orlenta {

// The number before the first character that is neither a digit 0 to 9 nor a
// comma; none when that part is empty or not a number (two commas, say).
std::optional<double> parseServerVersion(const QString& text);

// A text body decoded by the character set its Content-Type names, else as Latin-1.
QString decodeText(const QByteArray& body, const QByteArray& contentType);

}  // namespace orlenta

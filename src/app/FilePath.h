#pragma once

#include <QString>
#include <filesystem>

namespace orlenta {

// Qt's names are UTF-16; the codecs take paths in the system's own encoding.
inline std::filesystem::path toFilePath(const QString& name) {
    return std::filesystem::path(name.toStdU16String());
}

}  // namespace orlenta

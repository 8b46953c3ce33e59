#pragma once

// cfitsio on files in memory: the handle closed on every path, and its
// status numbers as text for our exceptions.

#include <memory>
#include <string>

#include "codecs/Cfitsio.h"

namespace orlenta::codec {

struct FitsCloser {
    void operator()(fitsfile* file) const noexcept {
        int status = 0;
        cfitsio().closeFile(file, &status);
    }
};
using FitsHandle = std::unique_ptr<fitsfile, FitsCloser>;

// cfitsio's short text for a status, which also empties its message stack.
inline std::string fitsStatusText(int status) {
    char text[FLEN_STATUS] = {};
    cfitsio().getErrstatus(status, text);
    cfitsio().clearErrmsg();
    return text;
}

}  // namespace orlenta::codec

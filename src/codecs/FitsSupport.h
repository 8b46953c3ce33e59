#pragma once

// cfitsio on files in memory: the handle closed on every path, and its
// status numbers as text for our exceptions.

#include <memory>
#include <string>

#include <fitsio.h>

namespace orlenta::codec {

struct FitsCloser {
    void operator()(fitsfile* file) const noexcept {
        int status = 0;
        fits_close_file(file, &status);
    }
};
using FitsHandle = std::unique_ptr<fitsfile, FitsCloser>;

// cfitsio's short text for a status, which also empties its message stack.
inline std::string fitsStatusText(int status) {
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    fits_clear_errmsg();
    return text;
}

}  // namespace orlenta::codec

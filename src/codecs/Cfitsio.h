#pragma once

// cfitsio, loaded when a FITS file is first read or written instead of at
// every start: Debian's build brings libcurl and some thirty libraries with
// it, which cost every run of orlenta-cli about 10 ms.

#include <fitsio.h>

namespace orlenta::codec {

struct Cfitsio {
    decltype(&::ffomem) openMemfile;
    decltype(&::ffimem) createMemfile;
    decltype(&::ffclos) closeFile;
    decltype(&::ffgerr) getErrstatus;
    decltype(&::ffcmsg) clearErrmsg;
    decltype(&::ffghdt) getHduType;
    decltype(&::ffghadll) getHduaddrll;
    decltype(&::ffgipr) getImgParam;
    decltype(&::ffgiet) getImgEquivtype;
    decltype(&::ffmrhd) movrelHdu;
    decltype(&::ffgky) readKey;
    decltype(&::ffpky) writeKey;
    decltype(&::ffcrim) createImg;
    decltype(&::ffgpxv) readPix;
    decltype(&::ffppx) writePix;
};

// The library's functions, loaded on the first call; throws Error with a
// German text when the library cannot be loaded.
template <class Error>
const Cfitsio& loadCfitsio();

// The functions once loadCfitsio has succeeded in this process.
const Cfitsio& cfitsio();

}  // namespace orlenta::codec

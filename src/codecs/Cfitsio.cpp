/*
 * Opens cfitsio at run time and keeps its functions as a table of typed pointers, filled once per
 * process. loadCfitsio and cfitsio both reach that table through loaded(), and differ in what they
 * throw when it is incomplete. A failed load is kept as well, so later calls throw with the same
 * reason instead of trying again.
 */
#include "codecs/Cfitsio.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "codecs/Readers.h"
#include "codecs/Writers.h"

namespace orlenta::codec {

namespace {

constexpr const char* kMissing =
    "FITS: die Bibliothek cfitsio (" ORLENTA_CFITSIO_SONAME ") kann nicht geladen werden";

// Function is deduced from the field passed in, so each pointer gets the type fitsio.h declares.
// complete can only fall from true to false, so one test after the last call covers every name.
template <class Function>
void resolve(void* library, const char* name, Function& function, bool& complete) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    complete = complete && function != nullptr;
}

struct Loaded {
    Cfitsio functions{};
    bool complete = false;
    std::string why;
};

Loaded load() {
    Loaded loaded;
    // Kept for the rest of the process, as a linked library would be.
    void* library = ::dlopen(ORLENTA_CFITSIO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Copied at once, since a later dl call may replace the text.
        loaded.why = ::dlerror();
        return loaded;
    }
    Cfitsio& f = loaded.functions;
    bool complete = true;
    resolve(library, "ffomem", f.openMemfile, complete);
    resolve(library, "ffimem", f.createMemfile, complete);
    resolve(library, "ffclos", f.closeFile, complete);
    resolve(library, "ffgerr", f.getErrstatus, complete);
    resolve(library, "ffcmsg", f.clearErrmsg, complete);
    resolve(library, "ffghdt", f.getHduType, complete);
    resolve(library, "ffghadll", f.getHduaddrll, complete);
    resolve(library, "ffgipr", f.getImgParam, complete);
    resolve(library, "ffgiet", f.getImgEquivtype, complete);
    resolve(library, "ffmrhd", f.movrelHdu, complete);
    resolve(library, "ffgky", f.readKey, complete);
    resolve(library, "ffpky", f.writeKey, complete);
    resolve(library, "ffcrim", f.createImg, complete);
    resolve(library, "ffgpxv", f.readPix, complete);
    resolve(library, "ffppx", f.writePix, complete);
    loaded.complete = complete;
    if (!complete) loaded.why = "nicht alle Funktionen gefunden";
    return loaded;
}

const Loaded& loaded() {
    // A static local is initialised exactly once; threads that arrive during the first load wait
    // for it.
    static const Loaded library = load();
    return library;
}

}  // namespace

template <class Error>
const Cfitsio& loadCfitsio() {
    const Loaded& library = loaded();
    if (!library.complete) throw Error(std::string(kMissing) + ": " + library.why);
    return library.functions;
}

// The template's body is visible only here, so another Error type needs its own line.
template const Cfitsio& loadCfitsio<LoadError>();
template const Cfitsio& loadCfitsio<SaveError>();

const Cfitsio& cfitsio() {
    const Loaded& library = loaded();
    if (!library.complete) throw std::logic_error("cfitsio used before it was loaded");
    return library.functions;
}

}  // namespace orlenta::codec

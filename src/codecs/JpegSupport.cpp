#include "codecs/JpegSupport.h"

namespace orlenta::codec {

namespace {

[[noreturn]] void failJpeg(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// A warning is damage the library would paper over: data that ends early or
// hits a marker becomes gray rows, bad codes become guesses. Loading such a
// file is how a few hundred bytes come to decode a picture of gigabytes, so
// each one ends the load. Trace messages (level 0 and up) stay quiet.
void onJpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0) failJpeg(cinfo);
}

}  // namespace

jpeg_error_mgr* prepareJpegErrors(JpegErrors& errors) {
    jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
    manager->error_exit = failJpeg;
    manager->emit_message = onJpegMessage;
    errors.message[0] = '\0';
    return manager;
}

}  // namespace orlenta::codec

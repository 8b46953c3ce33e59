#include "codecs/JpegSupport.h"

#include <jerror.h>

namespace orlenta::codec {

namespace {

[[noreturn]] void failJpeg(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are recoverable damage and stay quiet; data that ends early would
// otherwise give a picture padded with gray.
void onJpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) failJpeg(cinfo);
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

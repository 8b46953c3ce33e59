#pragma once

// libjpeg reports errors by longjmp. Every function that calls the library
// sets the jump itself, owns nothing with a destructor, and returns false on
// failure; its caller turns that into an exception.

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace orlenta::codec {

struct JpegErrors {
    jpeg_error_mgr manager;  // first: the library sees only this part
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// The error manager to give a compress or decompress struct: quiet, and
// every warning counts as an error.
jpeg_error_mgr* prepareJpegErrors(JpegErrors& errors);

}  // namespace orlenta::codec

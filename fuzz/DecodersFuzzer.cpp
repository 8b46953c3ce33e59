// Every decoder on every input: each must return a picture or throw LoadError,
// never crash, hang or read out of bounds.

#include <cstddef>
#include <cstdint>
#include <new>

#include "codecs/Readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using orlenta::FileFormat;
    const std::span<const std::uint8_t> bytes(data, size);
    for (const FileFormat format :
         {FileFormat::Bmp, FileFormat::Ico, FileFormat::Jpeg, FileFormat::Gif, FileFormat::Png,
          FileFormat::Tiff, FileFormat::Pgm, FileFormat::Fits}) {
        try {
            const orlenta::Picture picture = orlenta::decodePicture(format, bytes);
            if (picture.bitmap.isEmpty()) __builtin_trap();
        } catch (const orlenta::LoadError&) {
        }
    }
    return 0;
}

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/FitsSupport.h"
#include "codecs/GrayOutput.h"
#include "codecs/Writers.h"

namespace orlenta {

namespace {

constexpr const char* kCannotEncode = "Das FITS-Bild kann nicht erzeugt werden: ";
constexpr const char* kEmpty = "das Bild hat keine Pixel";
constexpr const char* kWhiteComment = "Weisswert des Bildes";

constexpr std::size_t kBlock = 2880;

[[noreturn]] void fail(int status) {
    throw SaveError(std::string(kCannotEncode) + codec::fitsStatusText(status));
}

// The memory cfitsio writes into, grown by realloc as it asks.
struct Memory {
    void* data = nullptr;
    std::size_t size = 0;
    ~Memory() { std::free(data); }
};

}  // namespace

std::vector<std::uint8_t> encodeFits(const Bitmap& bitmap) {
    if (bitmap.isEmpty()) throw SaveError(std::string(kCannotEncode) + kEmpty);
    codec::loadCfitsio<SaveError>();
    const Bitmap frame = codec::grayFrameToWrite(bitmap);
    const bool sixteen = frame.whiteLevel() > 255;
    const std::size_t sampleBytes = sixteen ? 2 : 1;
    const std::size_t dataBytes = static_cast<std::size_t>(frame.width()) *
                                  static_cast<std::size_t>(frame.height()) * sampleBytes;
    Memory memory;
    // Room for the header and the data at once, so nothing is copied on the way.
    memory.size = (2 + (dataBytes + kBlock - 1) / kBlock) * kBlock;
    memory.data = std::malloc(memory.size);
    if (memory.data == nullptr) throw std::bad_alloc();
    int status = 0;
    std::size_t fileSize = 0;
    {
        fitsfile* created = nullptr;
        codec::cfitsio().createMemfile(&created, &memory.data, &memory.size, kBlock * 64,
                                       std::realloc, &status);
        if (status != 0) fail(status);
        codec::FitsHandle file(created);
        long axes[2] = {frame.width(), frame.height()};
        // USHORT_IMG: BITPIX 16 with BZERO 32768, the unsigned 16-bit convention.
        codec::cfitsio().createImg(file.get(), sixteen ? USHORT_IMG : BYTE_IMG, 2, axes, &status);
        const int white = frame.whiteLevel();
        if (white != (sixteen ? 65535 : 255)) {
            int value = white;
            codec::cfitsio().writeKey(file.get(), TINT, "DATAMAX", &value, kWhiteComment, &status);
        }
        for (int y = 0; y < frame.height() && status == 0; ++y) {
            // The first row in the file is the picture's bottom row.
            long first[2] = {1, frame.height() - y};
            if (frame.format() == PixelFormat::Gray16 && sixteen) {
                codec::cfitsio().writePix(
                    file.get(), TUSHORT, first, frame.width(),
                    const_cast<std::uint16_t*>(frame.samples<std::uint16_t>(y)), &status);
            } else if (frame.format() == PixelFormat::Gray8) {
                codec::cfitsio().writePix(file.get(), TBYTE, first, frame.width(),
                                          const_cast<std::uint8_t*>(frame.samples<std::uint8_t>(y)),
                                          &status);
            } else {
                // Gray16 of white level up to 255.
                std::vector<std::uint8_t> narrow(frame.samples<std::uint16_t>(y),
                                                 frame.samples<std::uint16_t>(y) + frame.width());
                codec::cfitsio().writePix(file.get(), TBYTE, first, frame.width(), narrow.data(),
                                          &status);
            }
        }
        // The file ends with its data's last block; the memory may go on.
        LONGLONG headerStart = 0;
        LONGLONG dataStart = 0;
        LONGLONG dataEnd = 0;
        codec::cfitsio().getHduaddrll(file.get(), &headerStart, &dataStart, &dataEnd, &status);
        fileSize = (static_cast<std::size_t>(dataEnd) + kBlock - 1) / kBlock * kBlock;
        if (status != 0) fail(status);
        // Closing writes what is left; its status must be seen.
        codec::cfitsio().closeFile(file.release(), &status);
        if (status != 0) fail(status);
    }
    if (fileSize > memory.size) fail(WRITE_ERROR);
    const auto* bytes = static_cast<const std::uint8_t*>(memory.data);
    return std::vector<std::uint8_t>(bytes, bytes + fileSize);
}

}  // namespace orlenta

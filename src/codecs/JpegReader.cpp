#include <cstdint>
#include <string>
#include <vector>

#include "codecs/CodecSupport.h"
#include "codecs/JpegSupport.h"
#include "codecs/Readers.h"

namespace orlenta {

namespace {

using codec::JpegErrors;

// Progressive files may hold any number of scans, each a pass over the whole
// picture; a few hundred bytes of them could keep the decoder busy for hours.
// 500 is the limit libjpeg-turbo's own interface applies to untrusted files
// (TJFLAG_LIMITSCANS); encoders write about ten, at most a few dozen.
constexpr int kMaxScans = 500;

// Huffman coding spends at least one bit on each 8 x 8 block of a picture:
// the first scan of a progressive file codes every block's mean. A file with
// fewer bytes than that for the size it claims is cut short or made to cost
// memory, and is refused before any pixel memory is taken. Arithmetic coding
// can go below that bound; no camera writes it, and such files are refused
// too.
constexpr std::uint64_t kMaxPixelsPerByte = 64 * 8;

void checkEnoughData(const jpeg_decompress_struct& cinfo, std::size_t bytes) {
    const std::uint64_t pixels = std::uint64_t{cinfo.image_width} * cinfo.image_height;
    if (pixels / kMaxPixelsPerByte > bytes) {
        throw LoadError("JPEG: zu wenige Daten für " + std::to_string(cinfo.image_width) + " x " +
                        std::to_string(cinfo.image_height) + " Pixel");
    }
}

struct ScanLimit {
    jpeg_progress_mgr manager;  // first: the library sees only this part
    JpegErrors* errors;
};

// Runs as the library's progress monitor and jumps to the setjmp of the step in progress. Scan 500
// still passes, scan 501 ends the decoding.
void checkScanCount(j_common_ptr cinfo) {
    const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number <= kMaxScans) return;
    auto* limit = reinterpret_cast<ScanLimit*>(cinfo->progress);
    std::snprintf(limit->errors->message, sizeof limit->errors->message, "mehr als %d Scans",
                  kMaxScans);
    std::longjmp(limit->errors->jump, 1);
}

class DecompressGuard {
  public:
    explicit DecompressGuard(jpeg_decompress_struct& cinfo) : cinfo_(cinfo) {}
    ~DecompressGuard() { jpeg_destroy_decompress(&cinfo_); }
    DecompressGuard(const DecompressGuard&) = delete;
    DecompressGuard& operator=(const DecompressGuard&) = delete;

  private:
    jpeg_decompress_struct& cinfo_;
};

bool readHeader(jpeg_decompress_struct& cinfo, JpegErrors& errors, ScanLimit& limit,
                std::span<const std::uint8_t> data) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_decompress(&cinfo);
    // Creating the decompressor clears the struct except for a few fields such as err, so the
    // progress pointer can only be set afterwards.
    cinfo.progress = &limit.manager;
    jpeg_mem_src(&cinfo, data.data(), data.size());
    return jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
}

// For progressive files this reads all data, before any pixel memory is ours.
bool startDecompress(jpeg_decompress_struct& cinfo, JpegErrors& errors) {
    if (setjmp(errors.jump)) return false;
    return jpeg_start_decompress(&cinfo) == TRUE;
}

// Adobe writes CMYK inverted (0 is full ink); other writers plainly.
void cmykToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, unsigned width, bool inverted) {
    for (unsigned x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        // Gives the light an ink lets through: 255 is no ink, 0 is full ink.
        const auto ink = [&](int i) { return inverted ? cmyk[i] : 255 - cmyk[i]; };
        const int k = ink(3);
        // Adding 127 rounds to the nearest value: 200 and k = 128 give (25600 + 127) / 255 = 100.
        bgr[0] = static_cast<std::uint8_t>((ink(2) * k + 127) / 255);
        bgr[1] = static_cast<std::uint8_t>((ink(1) * k + 127) / 255);
        bgr[2] = static_cast<std::uint8_t>((ink(0) * k + 127) / 255);
    }
}

bool readRows(jpeg_decompress_struct& cinfo, JpegErrors& errors, std::uint8_t* const pixels,
              const std::size_t stride, std::uint8_t* const cmykRow) {
    if (setjmp(errors.jump)) return false;
    while (cinfo.output_scanline < cinfo.output_height) {
        // Computed before the read, which advances output_scanline. Gray and BGR rows are decoded
        // straight into the bitmap; only CMYK takes the detour through cmykRow.
        std::uint8_t* const target = pixels + cinfo.output_scanline * stride;
        JSAMPROW row = cmykRow ? cmykRow : target;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
        if (cmykRow) {
            cmykToBgr(cmykRow, target, cinfo.output_width, cinfo.saw_Adobe_marker == TRUE);
        }
    }
    return jpeg_finish_decompress(&cinfo) == TRUE;
}

// The message is still empty when a step returned false without the library reporting an error.
[[noreturn]] void fail(const JpegErrors& errors) {
    throw LoadError(std::string("JPEG: ") +
                    (errors.message[0] ? errors.message : "unvollständige Daten"));
}

}  // namespace

Picture decodeJpeg(std::span<const std::uint8_t> data) {
    JpegErrors errors{};
    ScanLimit limit{};
    limit.manager.progress_monitor = checkScanCount;
    limit.errors = &errors;
    jpeg_decompress_struct cinfo{};
    cinfo.err = codec::prepareJpegErrors(errors);
    const DecompressGuard guard(cinfo);

    if (!readHeader(cinfo, errors, limit, data)) fail(errors);
    checkEnoughData(cinfo, data.size());
    codec::checkPictureSize(cinfo.image_width, cinfo.image_height);
    const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (!startDecompress(cinfo, errors)) fail(errors);

    Picture picture;
    picture.bitsPerPixel = gray ? 8 : cmyk ? 32 : 24;
    picture.bitmap =
        Bitmap(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
               gray ? PixelFormat::Indexed8 : PixelFormat::Bgr24);
    std::vector<std::uint8_t> cmykRow(cmyk ? std::size_t{cinfo.output_width} * 4 : 0);
    if (!readRows(cinfo, errors, picture.bitmap.bytes().data(), picture.bitmap.stride(),
                  cmyk ? cmykRow.data() : nullptr)) {
        fail(errors);
    }
    if (gray) picture.bitmap.setColourTable(codec::grayColourTable());
    return picture;
}

}  // namespace orlenta

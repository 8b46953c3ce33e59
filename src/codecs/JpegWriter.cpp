/*
 * Compresses a bitmap into a gray JPEG held in memory. encodeJpegGray ties the error manager and
 * the destination callbacks to one compress struct, then compressGray drives the library. As that
 * produces data it fills a fixed chunk, which the callbacks append to the output vector. An error
 * jumps back into compressGray, whose false result becomes a SaveError.
 */
#include <array>
#include <string>

#include <jerror.h>

#include "codecs/CodecSupport.h"
#include "codecs/JpegSupport.h"
#include "codecs/Writers.h"

namespace orlenta {

namespace {

using codec::JpegErrors;

constexpr int kQuality = 90;

// Collects the compressed bytes in a vector, a chunk at a time.
struct VectorDestination {
    jpeg_destination_mgr manager;  // first: the library sees only this part
    std::vector<std::uint8_t>* out;
    std::array<JOCTET, 16384> chunk;
};

VectorDestination& destinationOf(j_compress_ptr cinfo) {
    return *reinterpret_cast<VectorDestination*>(cinfo->dest);
}

void startChunk(j_compress_ptr cinfo) {
    VectorDestination& d = destinationOf(cinfo);
    d.manager.next_output_byte = d.chunk.data();
    d.manager.free_in_buffer = d.chunk.size();
}

// Takes the whole chunk without looking at free_in_buffer, since the library calls this only when
// the buffer is full. A failed append leaves through the error manager's longjmp; TRUE tells the
// library that it can go on writing.
boolean flushFullChunk(j_compress_ptr cinfo) {
    VectorDestination& d = destinationOf(cinfo);
    if (!codec::appendBytes(*d.out, d.chunk.data(), d.chunk.size())) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    startChunk(cinfo);
    return TRUE;
}

// Runs from jpeg_finish_compress, when the chunk is usually only partly filled: with 16000 bytes
// still free, the first 384 are appended.
void flushLastChunk(j_compress_ptr cinfo) {
    VectorDestination& d = destinationOf(cinfo);
    if (!codec::appendBytes(*d.out, d.chunk.data(), d.chunk.size() - d.manager.free_in_buffer)) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
}

class CompressGuard {
  public:
    explicit CompressGuard(jpeg_compress_struct& cinfo) : cinfo_(cinfo) {}
    ~CompressGuard() { jpeg_destroy_compress(&cinfo_); }
    CompressGuard(const CompressGuard&) = delete;
    CompressGuard& operator=(const CompressGuard&) = delete;

  private:
    jpeg_compress_struct& cinfo_;
};

// bitmap: Bgr24, or Gray8 of white level 255.
bool compressGray(jpeg_compress_struct& cinfo, JpegErrors& errors, VectorDestination& destination,
                  const Bitmap& bitmap) {
    if (setjmp(errors.jump)) return false;
    jpeg_create_compress(&cinfo);
    // Must come after jpeg_create_compress, which clears the struct except for a few fields such
    // as err.
    cinfo.dest = &destination.manager;
    cinfo.image_width = static_cast<JDIMENSION>(bitmap.width());
    cinfo.image_height = static_cast<JDIMENSION>(bitmap.height());
    if (bitmap.isGray()) {
        // The samples are the gray the library's conversion would make of
        // their gray colours: its weights add up to one exactly.
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else {
        // The library's RGB to gray conversion, reading our rows in their BGR order.
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
    }
    // The defaults depend on in_color_space, so that is set first; for BGR input they choose a
    // colour JPEG, which the next call changes to a single gray component.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(bitmap.row(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encodeJpegGray(const Bitmap& bitmap) {
    const codec::EightBitPixels pixels(bitmap);
    const Bitmap& input = pixels.bitmap();

    std::vector<std::uint8_t> out;
    JpegErrors errors{};
    VectorDestination destination{};
    destination.manager.init_destination = startChunk;
    destination.manager.empty_output_buffer = flushFullChunk;
    destination.manager.term_destination = flushLastChunk;
    destination.out = &out;
    // Zeroed so that the guard can destroy it even if jpeg_create_compress fails early.
    jpeg_compress_struct cinfo{};
    cinfo.err = codec::prepareJpegErrors(errors);
    const CompressGuard guard(cinfo);
    if (!compressGray(cinfo, errors, destination, input)) {
        throw SaveError(std::string("Das JPEG-Bild kann nicht erzeugt werden: ") + errors.message);
    }
    return out;
}

}  // namespace orlenta

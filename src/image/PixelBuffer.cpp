#include "image/PixelBuffer.h"

namespace orlenta {

PixelBuffer::PixelBuffer(std::size_t size, Start start)
    : size_(size),
      bytes_(start == Start::Zeroed ? std::make_unique<std::uint8_t[]>(size)
                                    : std::make_unique_for_overwrite<std::uint8_t[]>(size)) {
#if defined(ORLENTA_MARK_UNSET_PIXELS)
    // Test builds: a byte that a result's loop forgets shows up as this
    // pattern, not as the zero that fresh memory often holds.
    if (start == Start::ForOverwrite && size > 0) std::memset(bytes_.get(), 0xA5, size);
#endif
}

}  // namespace orlenta

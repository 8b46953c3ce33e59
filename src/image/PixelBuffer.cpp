#include "image/PixelBuffer.h"

namespace orlenta {

PixelBuffer::PixelBuffer(std::size_t size, Start start) {
    if (size == 0) return;
    shared_ = std::make_shared<Shared>(size, start);
#if defined(ORLENTA_MARK_UNSET_PIXELS)
    // Test builds: a byte that a result's loop forgets shows up as this
    // pattern, not as the zero that fresh memory often holds.
    if (start == Start::ForOverwrite) std::memset(shared_->memory.data(), 0xA5, size);
#endif
}

void PixelBuffer::copyBytes() {
    auto own = std::make_shared<Shared>(shared_->memory.size(), Start::ForOverwrite);
    std::memcpy(own->memory.data(), shared_->memory.data(), shared_->memory.size());
    leave();
    shared_ = std::move(own);
}

}  // namespace orlenta

#include "image/PixelBuffer.h"

namespace orlenta {

namespace {

std::shared_ptr<PixelMemory> makeMemory(std::size_t size, PixelBuffer::Start start) {
    auto memory = std::make_shared<PixelMemory>(size, start);
#if defined(ORLENTA_MARK_UNSET_PIXELS)
    // Test builds: a byte that a result's loop forgets shows up as this
    // pattern, not as the zero that fresh memory often holds.
    if (start == PixelBuffer::Start::ForOverwrite && size > 0)
        std::memset(memory->data(), 0xA5, size);
#endif
    return memory;
}

}  // namespace

PixelBuffer::PixelBuffer(std::size_t size, Start start) {
    if (size > 0) memory_ = makeMemory(size, start);
}

void PixelBuffer::copyBytes() {
    auto own = std::make_shared<PixelMemory>(memory_->size(), Start::ForOverwrite);
    std::memcpy(own->data(), memory_->data(), memory_->size());
    memory_ = std::move(own);
}

}  // namespace orlenta

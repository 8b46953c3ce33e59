/*
 * Keeps one gate pointer per thread; each guard swaps its own in and restores the previous one, so
 * guards nest and must end in reverse order.
 */
#include "codecs/PictureGate.h"

namespace orlenta {

namespace {
thread_local PictureGate* currentGate = nullptr;
}  // namespace

PictureGateOnThisThread::PictureGateOnThisThread(PictureGate& gate) noexcept
    : previous_(currentGate) {
    currentGate = &gate;
}

PictureGateOnThisThread::~PictureGateOnThisThread() {
    currentGate = previous_;
}

namespace codec {

void announcePictureSize(std::int64_t width, std::int64_t height) noexcept {
    if (currentGate) currentGate->pictureSized(width, height);
}

}  // namespace codec

}  // namespace orlenta

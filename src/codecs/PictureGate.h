#pragma once

// Where a read may wait for memory. Every reader announces the size of its
// picture as soon as the file's header gives it, before any pixel memory is
// taken. A batch that reads several pictures at once puts a gate on each of
// its threads; the gate may hold the read there until the memory the picture
// will take is free. Reads on a thread without a gate never wait.

#include <cstdint>

namespace orlenta {

class PictureGate {
  public:
    // On the reading thread, once the size has passed the readers' limits.
    virtual void pictureSized(std::int64_t width, std::int64_t height) noexcept = 0;

  protected:
    ~PictureGate() = default;
};

// While it lives, the reads on this thread announce their pictures to gate.
class PictureGateOnThisThread {
  public:
    explicit PictureGateOnThisThread(PictureGate& gate) noexcept;
    ~PictureGateOnThisThread();
    PictureGateOnThisThread(const PictureGateOnThisThread&) = delete;
    PictureGateOnThisThread& operator=(const PictureGateOnThisThread&) = delete;

  private:
    PictureGate* previous_;
};

namespace codec {

// For the readers: tells this thread's gate, if it has one.
void announcePictureSize(std::int64_t width, std::int64_t height) noexcept;

}  // namespace codec

}  // namespace orlenta

/*
 * Lets libtiff read and write a file held in memory, through callbacks that work on a TiffMemory.
 * openTiffMemory passes that object's address both as the client handle and as the error handler's
 * user data, so the callbacks share its position and message. The object and the vector it writes
 * to have to stay in place until the TiffHandle is closed, because closing can still write.
 */
#include "codecs/TiffSupport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace orlenta::codec {

namespace {

TiffMemory& memoryOf(thandle_t handle) {
    return *static_cast<TiffMemory*>(handle);
}

std::size_t sizeNow(const TiffMemory& memory) {
    return memory.written ? memory.written->size() : memory.data.size();
}

tmsize_t readFromMemory(thandle_t handle, void* out, tmsize_t wanted) {
    TiffMemory& memory = memoryOf(handle);
    const std::size_t size = sizeNow(memory);
    // A read across the end is cut short: at position 8 of 10 bytes, 4 wanted give 2. Testing the
    // position first keeps the subtraction below from wrapping.
    if (wanted <= 0 || memory.position >= size) return 0;
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(wanted), size - memory.position);
    const std::uint8_t* from = memory.written ? memory.written->data() : memory.data.data();
    std::memcpy(out, from + memory.position, count);
    memory.position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t writeToMemory(thandle_t handle, void* in, tmsize_t count) {
    TiffMemory& memory = memoryOf(handle);
    if (memory.written == nullptr || count < 0) return -1;
    const auto n = static_cast<std::size_t>(count);
    std::vector<std::uint8_t>& bytes = *memory.written;
    try {
        // Grows only for a write past the end: 4 bytes at position 8 turn 10 bytes into 12, while
        // rewriting earlier bytes keeps the length.
        if (memory.position + n > bytes.size()) bytes.resize(memory.position + n);
    } catch (const std::bad_alloc&) {
        // Reported as a failed write, since an exception must not unwind through libtiff's C code.
        return -1;
    } catch (const std::length_error&) {
        return -1;
    }
    std::memcpy(bytes.data() + memory.position, in, n);
    memory.position += n;
    return count;
}

toff_t seekInMemory(thandle_t handle, toff_t offset, int whence) {
    TiffMemory& memory = memoryOf(handle);
    switch (whence) {
        case SEEK_SET:
            memory.position = offset;
            break;
        case SEEK_CUR:
            // offset is unsigned, so a step back relies on wrapping: 10 plus the unsigned form of
            // -4 is 6.
            memory.position += offset;
            break;
        case SEEK_END:
            memory.position = sizeNow(memory) + offset;
            break;
        default:
            return static_cast<toff_t>(-1);
    }
    return memory.position;
}

int closeNothing(thandle_t) {
    return 0;
}
toff_t sizeOfMemory(thandle_t handle) {
    return sizeNow(memoryOf(handle));
}
// 0 means no mapping, which makes libtiff use readFromMemory instead.
int refuseMap(thandle_t, void**, toff_t*) {
    return 0;
}
void unmapNothing(thandle_t, void*, toff_t) {}

int recordError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    TiffMessage& message = static_cast<TiffMemory*>(user)->message;
    if (message.text[0] == '\0') {
        char text[200];
        std::vsnprintf(text, sizeof text, format, args);
        std::snprintf(message.text, sizeof message.text, "%s: %s", module ? module : "TIFF", text);
    }
    // Nonzero marks the error as handled, so libtiff does not pass it on to the process-wide
    // handler.
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// The few messages libtiff still sends to its process-wide handlers.
void silenceGlobalHandlers() {
    static const bool silenced = [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)silenced;
}

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const noexcept { TIFFOpenOptionsFree(options); }
};

}  // namespace

TiffHandle openTiffMemory(TiffMemory& memory, const char* mode) {
    silenceGlobalHandlers();
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return nullptr;
    // Set before the open, so that errors from opening itself already reach memory.message.
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), recordError, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, &memory);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxTiffAllocation);
    return TiffHandle(TIFFClientOpenExt("TIFF", mode, &memory, readFromMemory, writeToMemory,
                                        seekInMemory, closeNothing, sizeOfMemory, refuseMap,
                                        unmapNothing, options.get()));
}

}  // namespace orlenta::codec

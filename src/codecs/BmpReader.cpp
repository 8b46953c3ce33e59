#include <optional>

#include "codecs/CodecSupport.h"
#include "codecs/DibReader.h"
#include "codecs/Readers.h"

namespace orlenta {

namespace {
constexpr std::size_t kFileHeaderSize = 14;
}

Picture decodeBmp(std::span<const std::uint8_t> data) {
    if (codec::readU16(data, 0) != 0x4D42) throw LoadError("Keine Bitmap-Datei");
    const std::uint32_t pixelOffset = codec::readU32(data, 10);
    const auto dib = data.subspan(kFileHeaderSize);
    // A zero or nonsensical offset leaves the pixels right after the colour table.
    return codec::decodeDib(dib,
                            pixelOffset >= kFileHeaderSize
                                ? std::optional<std::size_t>(pixelOffset - kFileHeaderSize)
                                : std::nullopt,
                            codec::DibHeight::AsStored);
}

}  // namespace orlenta

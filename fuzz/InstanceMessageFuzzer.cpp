// The hand-over message of a second start, as the running copy receives it:
// a complete message is exactly what the encoder writes for its contents, a
// beginning waits for more, and what no more bytes can repair stays refused.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/InstanceMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using orlenta::ParseStatus;
    const std::span<const std::uint8_t> bytes(data, size);
    const orlenta::ParseResult result = orlenta::parseInstanceMessage(bytes);
    switch (result.status) {
        case ParseStatus::Complete: {
            if (orlenta::encodeInstanceMessage(result.message) !=
                std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
                __builtin_trap();
            if (orlenta::parseInstanceMessage(bytes.first(size - 1)).status !=
                ParseStatus::Incomplete)
                __builtin_trap();
            // What a second start would hand over of these parameters is sendable.
            orlenta::InstanceMessage handed = result.message;
            handed.parameters = orlenta::handedOverParameters(result.message.parameters);
            if (handed != result.message) __builtin_trap();
            break;
        }
        case ParseStatus::Incomplete:
            if (size > 0 && orlenta::parseInstanceMessage(bytes.first(size - 1)).status !=
                                ParseStatus::Incomplete)
                __builtin_trap();
            break;
        case ParseStatus::Invalid: {
            std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
            longer.push_back(0);
            if (orlenta::parseInstanceMessage(longer).status != ParseStatus::Invalid)
                __builtin_trap();
            break;
        }
    }
    return 0;
}

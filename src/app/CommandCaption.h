#pragma once

// A repair command's menu caption, as its operation's definition gives it.

#include <QString>
#include <string_view>

#include "commands/Operation.h"

namespace orlenta {

template <typename Params>
QString captionOf() {
    const std::string_view caption = commands::definition<Params>().caption;
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

}  // namespace orlenta

#pragma once

// The pieces of memory of one scattered read or gathered write, done in as
// many calls as the kernel needs: a call takes at most IOV_MAX pieces and
// may do less than it was given.

#include <limits.h>
#include <sys/uio.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace orlenta::codec {

class IoPieces {
  public:
    explicit IoPieces(std::vector<iovec> pieces) : pieces_(std::move(pieces)) { skipEmpty(); }

    bool done() const noexcept { return next_ == pieces_.size(); }
    // What the next call is given.
    const iovec* first() const noexcept { return pieces_.data() + next_; }
    int count() const noexcept {
        return static_cast<int>(std::min<std::size_t>(pieces_.size() - next_, IOV_MAX));
    }

    // Takes away the bytes a call did: whole pieces, and the start of the next.
    void advance(std::size_t bytes) noexcept {
        while (bytes > 0 && bytes >= pieces_[next_].iov_len) {
            bytes -= pieces_[next_].iov_len;
            ++next_;
        }
        if (bytes > 0) {
            pieces_[next_].iov_base = static_cast<std::uint8_t*>(pieces_[next_].iov_base) + bytes;
            pieces_[next_].iov_len -= bytes;
        }
        skipEmpty();
    }

  private:
    // A call given only empty pieces would do nothing and look like the end.
    void skipEmpty() noexcept {
        while (next_ < pieces_.size() && pieces_[next_].iov_len == 0)
            ++next_;
    }

    std::vector<iovec> pieces_;
    std::size_t next_ = 0;
};

}  // namespace orlenta::codec

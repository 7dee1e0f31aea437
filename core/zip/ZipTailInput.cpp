/*
 * Keeps a copy of the wrapped archive's last bytes and serves reads that lie wholly inside that
 * copy from memory; every other read, and Size, goes to the wrapped input.
 */
#include "zip/ZipTailInput.h"

#include <algorithm>
#include <cstring>

namespace zk {

TTailBufferedZipInput::TTailBufferedZipInput(TZipInput& inner, std::size_t tailLength)
    : inner_(inner) {
  const std::uint64_t size = inner_.Size();
  // The copy is capped by the archive's size: a 100-byte archive with a tailLength of 256 is
  // copied whole, and start_ becomes 0.
  const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(size, tailLength));
  start_ = size - length;
  tail_.resize(length);
  // After a short read the copy is dropped, so from then on all non-empty reads go to the wrapped
  // input.
  if (inner_.ReadAt(start_, tail_.data(), length) != length) tail_.clear();
}

std::size_t TTailBufferedZipInput::ReadAt(std::uint64_t pos, void* buffer, std::size_t len) {
  // The bounds are checked by subtraction rather than pos + len, so large values cannot overflow.
  // With start_ 744 and a 256-byte copy, a 100-byte read at 900 is served here, while a 101-byte
  // read is not.
  if (pos >= start_ && pos - start_ <= tail_.size() && len <= tail_.size() - (pos - start_)) {
    std::memcpy(buffer, tail_.data() + (pos - start_), len);
    return len;
  }
  return inner_.ReadAt(pos, buffer, len);
}

}  // namespace zk

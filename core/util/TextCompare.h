#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace zk {

// Key comparison of every string list: bytes compared after folding ASCII
// A-Z to a-z; every other byte (UTF-8 included) compares by its value.
inline unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// <0, 0 or >0 as a orders before, with or after b.
int CompareText(std::string_view a, std::string_view b);

inline bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// The first eight bytes of a, folded, as a big-endian number padded with
// zeros. Where the prefixes of two texts differ, their order is the order of
// CompareText; equal prefixes need the full comparison.
inline std::uint64_t FoldedPrefix(std::string_view a) {
  std::uint64_t prefix = 0;
  const size_t n = std::min<size_t>(a.size(), 8);
  for (size_t i = 0; i < 8; ++i)
    prefix = (prefix << 8) | (i < n ? FoldAscii(static_cast<unsigned char>(a[i])) : 0u);
  return prefix;
}

// a with A-Z folded to a-z.
std::string FoldCase(std::string_view a);

}  // namespace zk

#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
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
  unsigned char bytes[8] = {};
  if (!a.empty()) std::memcpy(bytes, a.data(), std::min<size_t>(a.size(), 8));
  std::uint64_t x = 0;
  for (const unsigned char b : bytes) x = (x << 8) | b;  // compiles to one byte swap
  // All eight bytes folded at once (every list key passes through here): a
  // byte of 'A'..'Z' has bit 7 clear, its low seven bits at least 'A' and
  // not above 'Z'; those get the 0x20 bit. The sums stay within their byte.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  const std::uint64_t low7 = x & (0x7F * kOnes);
  const std::uint64_t atLeastA = low7 + (0x80 - 'A') * kOnes;
  const std::uint64_t aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes;
  const std::uint64_t upper = atLeastA & ~aboveZ & ~x & (0x80 * kOnes);
  return x | (upper >> 2);
}

// a with A-Z folded to a-z.
std::string FoldCase(std::string_view a);

}  // namespace zk

/*
 * Orders byte strings case-insensitively for ASCII letters only, with every other byte compared by
 * its value. Runs of identical bytes are skipped eight at a time, and only the first byte that
 * differs unfolded is folded. FoldCase applies the same per-byte fold to a copy.
 */
#include "util/TextCompare.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zk {

int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  const char* pa = a.data();
  const char* pb = b.data();
  size_t i = 0;
  while (i < n) {
    // Skip the bytes that are the same without folding, a word at a time.
    while (i + 8 <= n) {
      std::uint64_t wa = 0;
      std::uint64_t wb = 0;
      std::memcpy(&wa, pa + i, 8);
      std::memcpy(&wb, pb + i, 8);
      // A differing word only ends the fast skip; the byte loop below then finds which of its
      // bytes differs.
      if (wa != wb) break;
      i += 8;
    }
    while (i < n && pa[i] == pb[i]) ++i;
    if (i == n) break;
    const unsigned char ca = FoldAscii(static_cast<unsigned char>(pa[i]));
    const unsigned char cb = FoldAscii(static_cast<unsigned char>(pb[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
  }
  // Texts equal up to the shorter length order shorter first, so "ab" sorts before "AbC".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string FoldCase(std::string_view a) {
  std::string out(a);
  for (char& c : out) c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace zk

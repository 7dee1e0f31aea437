#pragma once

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

// a with A-Z folded to a-z.
std::string FoldCase(std::string_view a);

}  // namespace zk

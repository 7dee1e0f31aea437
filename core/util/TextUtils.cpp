#include "util/TextUtils.h"

#include <algorithm>

namespace zk {

std::string ExtractField(std::string_view text, char sep, char endCh, int n) {
  if (text.empty() || n < 0) return {};
  size_t start = 0;  // position (0-based) of the field's first character
  if (n > 0) {
    int seen = 0;
    size_t p = 0;
    for (; p < text.size(); ++p) {
      if (text[p] == sep && ++seen == n) break;
    }
    if (seen < n || p + 1 >= text.size()) return {};
    start = p + 1;
  }
  const size_t end = text.find(endCh, start);
  return std::string(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
}

std::string ExtractA4Field(std::string_view text, int n) {
  return ExtractField(text, kSepA4, kSepA4, n);
}

std::string CompactSpaces(std::string_view text) {
  auto isControlOrBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t first = 0;
  size_t last = text.size();
  while (first < last && isControlOrBlank(text[first])) ++first;
  while (last > first && isControlOrBlank(text[last - 1])) --last;
  std::string out;
  out.reserve(last - first);
  for (size_t i = first; i < last; ++i) {
    if (text[i] == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::string BeforeFirst(std::string_view text, char ch) {
  return std::string(text.substr(0, text.find(ch)));
}

std::string AfterLast(std::string_view text, char ch) {
  std::string compact = CompactSpaces(text);
  const size_t p = compact.rfind(ch);
  return p == std::string::npos ? compact : compact.substr(p + 1);
}

std::string ExtractName(std::string_view path) {
  const size_t p = path.find_last_of("\\/");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string LeftStr(std::string_view text, int n) {
  if (n <= 0) return {};
  return std::string(text.substr(0, static_cast<size_t>(n)));
}

std::string RightStr(std::string_view text, int n) {
  if (n <= 0) return {};
  const size_t count = std::min(text.size(), static_cast<size_t>(n));
  return std::string(text.substr(text.size() - count));
}

std::string RangeStr(std::string_view text, int from, int to) {
  from = std::max(from, 1);
  to = std::min(to, static_cast<int>(text.size()));
  if (to < from) return {};
  return std::string(
      text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)));
}

int IndexOfPrefix(std::string_view prefix, const TStringListBase& lines) {
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines.Strings(i);
    if (line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0) return i;
  }
  return -1;
}

}  // namespace zk

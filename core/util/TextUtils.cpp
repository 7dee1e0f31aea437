#include "util/TextUtils.h"

#include <algorithm>

namespace zk {

namespace {

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 character that starts at text[at] (2 to 4
// bytes), or 0 when no multi-byte character starts there.
size_t Utf8CharLength(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (!IsContinuation(byte(i))) return 0;
  return length;
}

// True when the byte at pos belongs to a well-formed UTF-8 character that
// starts before it. Such a character starts at most three bytes earlier,
// with continuation bytes only in between.
bool InsideUtf8Char(std::string_view text, size_t pos) {
  for (size_t back = 1; back <= 3 && back <= pos; ++back) {
    const auto c = static_cast<unsigned char>(text[pos - back]);
    if (IsContinuation(c)) continue;
    return Utf8CharLength(text, pos - back) > back;
  }
  return false;
}

}  // namespace

// Field separators. The program's own line formats (games.dat, the
// directory caches, the fix-operation lines) separate fields with the single
// bytes 0xAC and 0xA4 and keep names and descriptions as the bytes they came
// in. Those names are UTF-8 on today's systems, where both bytes also occur
// as continuation bytes inside characters ("ä" is C3 A4, "¬" is C2 AC). So a
// separator byte counts as a separator only when it is not part of a
// well-formed UTF-8 character; every reader finds separators here, and the
// writers write names unchanged. A line of plain ASCII names reads as it
// always did, and a UTF-8 name comes back byte for byte. (A name in another
// encoding that ends with a UTF-8 lead byte, directly before a separator, is
// the one spelling this cannot carry.)
size_t FindFieldSep(std::string_view text, char sep, size_t from) {
  if (static_cast<unsigned char>(sep) < 0x80) return text.find(sep, from);
  for (size_t p = text.find(sep, from); p != std::string_view::npos; p = text.find(sep, p + 1))
    if (!InsideUtf8Char(text, p)) return p;
  return std::string_view::npos;
}

void SplitFields(std::string_view line, char sep, std::string_view* fields, int count) {
  size_t at = FindFieldSep(line, sep);
  for (int f = 1; f <= count; ++f) {
    if (at == std::string_view::npos) {
      fields[f] = {};
      continue;
    }
    const size_t next = FindFieldSep(line, sep, at + 1);
    fields[f] = line.substr(at + 1, next == std::string_view::npos ? line.npos : next - at - 1);
    at = next;
  }
}

std::string ExtractField(std::string_view text, char sep, char endCh, int n) {
  if (text.empty() || n < 0) return {};
  size_t start = 0;  // position (0-based) of the field's first character
  if (n > 0) {
    int seen = 0;
    size_t p = FindFieldSep(text, sep, 0);
    while (p != std::string_view::npos && ++seen < n) p = FindFieldSep(text, sep, p + 1);
    if (p == std::string_view::npos || p + 1 >= text.size()) return {};
    start = p + 1;
  }
  const size_t end = FindFieldSep(text, endCh, start);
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

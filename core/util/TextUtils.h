#pragma once

#include <string>
#include <string_view>

#include "util/StringList.h"

// Small text functions that take the program's line formats apart. Texts are
// byte strings, positions count from 1, comparisons are exact.
namespace zk {

// Field separator of the directory cache and of the fix-operation lines.
inline constexpr char kSepA4 = '\xA4';
// Field separator of games.dat.
inline constexpr char kSepAC = '\xAC';

// Position of the first field separator sep in text at or after from, or
// npos. A separator byte that is part of a well-formed UTF-8 character is
// text, not a separator (see the definition).
size_t FindFieldSep(std::string_view text, char sep, size_t from = 0);

// Fields 1 to count of a separated line into fields[1..count] (fields[0] is
// left alone): field n is the text after the n-th separator up to the next
// one or the end of the line; missing fields are empty.
void SplitFields(std::string_view line, char sep, std::string_view* fields, int count);

// The characters after the N-th Sep up to, not including, the next EndCh or
// the end of Text; empty when Text has fewer than N Seps or the N-th is its
// last character. Sep and EndCh are found with FindFieldSep. N = 0 gives the text before the first
// EndCh (the part in front of field 1 when Sep = EndCh); a negative N gives the empty text.
std::string ExtractField(std::string_view text, char sep, char endCh, int n);

// Field N of a line separated by 0xA4.
std::string ExtractA4Field(std::string_view text, int n);

// Leading and trailing bytes up to 32 removed; runs of blanks inside reduced
// to one blank. Other control characters inside stay.
std::string CompactSpaces(std::string_view text);

// The characters before the first ch; all of text when it has none.
std::string BeforeFirst(std::string_view text, char ch);

// CompactSpaces(text), then the characters after its last ch; all of the
// compacted text when it has none.
std::string AfterLast(std::string_view text, char ch);

// The characters after the last "\" or "/"; all of path when it has neither.
std::string ExtractName(std::string_view path);

// The first n characters (all of text when n exceeds its length; empty for
// n <= 0).
std::string LeftStr(std::string_view text, int n);

// The last n characters (all of text when n exceeds its length; empty for
// n <= 0).
std::string RightStr(std::string_view text, int n);

// The characters at positions from to to, both included; positions are
// clipped to the text, and the result is empty when to < from.
std::string RangeStr(std::string_view text, int from, int to);

// Index of the first line whose first prefix.size() characters equal prefix
// exactly; -1 when there is none.
int IndexOfPrefix(std::string_view prefix, const TStringListBase& lines);

}  // namespace zk

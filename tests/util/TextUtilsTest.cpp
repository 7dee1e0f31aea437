#include "util/TextUtils.h"

#include <gtest/gtest.h>

namespace zk {
namespace {

TEST(TextUtils, ExtractField) {
  struct Case {
    const char* text;
    char sep;
    char endCh;
    int n;
    const char* expected;
  };
  const Case cases[] = {
      {"abc", ';', ';', 1, ""},      // no separator
      {";abc", ';', ';', 1, "abc"},  // last field without final separator
      {"abc;", ';', ';', 1, ""},     // separator is the last character
      {";c:\\a\\;c:\\b\\;", ';', ';', 1, "c:\\a\\"},
      {";c:\\a\\;c:\\b\\;", ';', ';', 2, "c:\\b\\"},
      {";c:\\a\\;c:\\b\\;", ';', ';', 3, ""},
      {";x;y", ';', ';', 2, "y"},
      {";x;;y;", ';', ';', 2, ""},  // empty field between two separators
      {";x;;y;", ';', ';', 3, "y"},
      {"", ';', ';', 1, ""},
      {"a;b=c;d", ';', '=', 1, "b"},      // end character other than the separator
      {"head;a;b", ';', ';', 0, "head"},  // N = 0: the text before field 1
      {"a=b;c", ';', '=', 0, "a"},
      {";a", ';', ';', -1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExtractField(c.text, c.sep, c.endCh, c.n), c.expected) << c.text << " field " << c.n;
}

TEST(TextUtils, ExtractA4FieldTakesCacheLinesApart) {
  const std::string line =
      "\xA4"
      "alpha.zip\xA4"
      "a.bin\xA4"
      "0123abcd\xA4";
  EXPECT_EQ(ExtractA4Field(line, 1), "alpha.zip");
  EXPECT_EQ(ExtractA4Field(line, 2), "a.bin");
  EXPECT_EQ(ExtractA4Field(line, 3), "0123abcd");
  EXPECT_EQ(ExtractA4Field(line, 4), "");
  EXPECT_EQ(ExtractField("\xAC"
                         "game\xAC"
                         "desc\xAC",
                         kSepAC, kSepAC, 2),
            "desc");
}

// Names are UTF-8, where the separator bytes occur inside characters: a
// separator byte that belongs to a well-formed character is text.
TEST(TextUtils, SeparatorBytesInsideUtf8CharactersAreText) {
  const std::string names[] = {
      "K\xC3\xA4se.zip",     // ä = C3 A4
      "spiel \xC3\xA4.bin",  // blank and ä
      "\xC3\xAC"             // ì = C3 AC, first in the field
      "x.bin",
      "price \xC2\xA4 \xC2\xAC.bin",  // ¤ = C2 A4, ¬ = C2 AC
      "\"quoted\" name\xC3\xA4",      // ä right before the separator
      "\xE2\xA4\xA4 arrow",           // a three-byte character of two A4 bytes
      "plain.bin",
  };
  for (const char sep : {kSepA4, kSepAC}) {
    for (const std::string& name : names) {
      const std::string line = std::string(1, sep) + "a" + sep + name + sep + "00c0ffee" + sep;
      std::string_view fields[4];
      SplitFields(line, sep, fields, 3);
      EXPECT_EQ(fields[1], "a") << name;
      EXPECT_EQ(fields[2], name) << name;
      EXPECT_EQ(fields[3], "00c0ffee") << name;
      EXPECT_EQ(ExtractField(line, sep, sep, 2), name) << name;
      EXPECT_EQ(ExtractField(line, sep, sep, 3), "00c0ffee") << name;
    }
  }
  // A separator byte that is not part of a character still separates, also
  // after a lead byte that the separator does not complete.
  std::string_view fields[4];
  SplitFields("\xA4\xA4x\xE2\xA4y", kSepA4, fields, 3);
  EXPECT_EQ(fields[1], "");
  EXPECT_EQ(fields[2], "x\xE2");
  EXPECT_EQ(fields[3], "y");
  SplitFields("\xA4only", kSepA4, fields, 3);
  EXPECT_EQ(fields[1], "only");
  EXPECT_EQ(fields[2], "");
  EXPECT_EQ(fields[3], "");
}

TEST(TextUtils, CompactSpaces) {
  EXPECT_EQ(CompactSpaces("  a   b "), "a b");
  EXPECT_EQ(CompactSpaces("\t\r\n x \x01"), "x");
  EXPECT_EQ(CompactSpaces("a\t\tb"), "a\t\tb");  // inner control characters stay
  EXPECT_EQ(CompactSpaces("a \t b"), "a \t b");  // only blank after blank is dropped
  EXPECT_EQ(CompactSpaces("   "), "");
  EXPECT_EQ(CompactSpaces("\xA0x\xA0"), "\xA0x\xA0");  // bytes from 128 are text
}

TEST(TextUtils, BeforeFirstAndAfterLast) {
  EXPECT_EQ(BeforeFirst("abc", '-'), "abc");
  EXPECT_EQ(BeforeFirst("-abc", '-'), "");
  EXPECT_EQ(BeforeFirst("0.36b5 - (Jul 1999)", '-'), "0.36b5 ");
  EXPECT_EQ(AfterLast("  rom ( name a.bin size 1 ) ", ' '), ")");
  EXPECT_EQ(AfterLast(" c:\\x\\y.zip ", '\\'), "y.zip");
  EXPECT_EQ(AfterLast("  none  here ", '/'), "none here");
  EXPECT_EQ(AfterLast("x/", '/'), "");
}

TEST(TextUtils, ExtractName) {
  EXPECT_EQ(ExtractName("c:\\roms\\x.zip"), "x.zip");
  EXPECT_EQ(ExtractName("dir/x.bin"), "x.bin");
  EXPECT_EQ(ExtractName("c:\\roms\\"), "");
  EXPECT_EQ(ExtractName("plain"), "plain");
  EXPECT_EQ(ExtractName("a/b\\c"), "c");
}

TEST(TextUtils, LeftRightAndRange) {
  EXPECT_EQ(LeftStr("abc", 2), "ab");
  EXPECT_EQ(LeftStr("abc", 10), "abc");
  EXPECT_EQ(LeftStr("abc", 0), "");
  EXPECT_EQ(RightStr("abc", 2), "bc");
  EXPECT_EQ(RightStr("abc", 10), "abc");
  EXPECT_EQ(RightStr("abc", -1), "");
  EXPECT_EQ(RangeStr("abcdef", 2, 4), "bcd");
  EXPECT_EQ(RangeStr("abcdef", 3, 3), "c");
  EXPECT_EQ(RangeStr("abcdef", 0, 2), "ab");
  EXPECT_EQ(RangeStr("abcdef", 5, 99), "ef");
  EXPECT_EQ(RangeStr("abcdef", 4, 3), "");
}

TEST(TextUtils, IndexOfPrefixIsExact) {
  TStrings lines;
  lines.Add("1.20");
  lines.Add(
      "\xA4"
      "alpha.zip\xA4"
      "a.bin\xA4");
  lines.Add(
      "\xA4"
      "Alpha.zip\xA4"
      "b.bin\xA4");
  EXPECT_EQ(IndexOfPrefix("\xA4"
                          "Alpha.zip",
                          lines),
            2);
  EXPECT_EQ(IndexOfPrefix("\xA4"
                          "alpha.zip",
                          lines),
            1);
  EXPECT_EQ(IndexOfPrefix("\xA4"
                          "beta",
                          lines),
            -1);
  EXPECT_EQ(IndexOfPrefix("1.20 and more", lines), -1);  // longer than the line
  EXPECT_EQ(IndexOfPrefix("", lines), 0);
}

}  // namespace
}  // namespace zk

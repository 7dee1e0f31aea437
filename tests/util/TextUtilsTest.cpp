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
  // The UTF-8 spelling of the sign is not the separator.
  EXPECT_EQ(ExtractA4Field("\xC2\xA4"
                           "x",
                           1),
            "x");
  EXPECT_EQ(ExtractField("\xAC"
                         "game\xAC"
                         "desc\xAC",
                         kSepAC, kSepAC, 2),
            "desc");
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

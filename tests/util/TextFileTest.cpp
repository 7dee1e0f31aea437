#include "util/TextFile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ZipFixture.h"
#include "util/Errors.h"

namespace zk {
namespace {

TEST(TextFile, SplitsLinesAtEveryKindOfEnding) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines("a"), Lines{"a"});
  EXPECT_EQ(SplitLines("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(SplitLines("a\nb\rc"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(SplitLines("a\n\n\r\n\rb"), (Lines{"a", "", "", "", "b"}));
  EXPECT_EQ(SplitLines("a\n\r"), (Lines{"a", ""}));  // LF then a lone CR: two endings
}

TEST(TextFile, SavesLinesWithCrLfThroughATemporaryFile) {
  const std::string dir = zktest::FreshDir("zk_text_file");
  TStrings lines;
  lines.Add("first");
  lines.Add("");
  lines.Add(
      "\xAC"
      "x");
  SaveToFile(lines, dir + "out.txt");
  EXPECT_EQ(zktest::ReadFile(dir + "out.txt"),
            "first\r\n\r\n\xAC"
            "x\r\n");
  TStrings back;
  LoadFromFile(back, dir + "out.txt");
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Strings(2),
            "\xAC"
            "x");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);
  EXPECT_THROW(LoadFromFile(back, dir + "missing.txt"), EZkError);
  EXPECT_THROW(SaveToFile(lines, dir + "no/such/dir/out.txt"), EZkError);
}

}  // namespace
}  // namespace zk

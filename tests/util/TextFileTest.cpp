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

// Read through a window, a file gives the lines SplitLines gives its text:
// with every kind of ending, a CR LF split by the window's edge, a lone CR
// at that edge, and lines longer than the window.
TEST(TextFile, FileLinesAreTheLinesOfTheWholeText) {
  const std::string dir = zktest::FreshDir("zk_file_lines");
  const size_t window = size_t{1} << 20;
  const std::vector<std::string> texts = {
      "",
      "a",
      "a\r\nb\r\n",
      "a\nb\rc",
      "a\n\n\r\n\rb",
      "a\n\r",
      std::string(window - 1, 'x') + "\r\nnext\r\n",  // CR LF across the edge
      std::string(window - 1, 'x') + "\rnext",           // a lone CR at the edge
      std::string(window - 2, 'x') + "\r\n\r\nlast",
      std::string(window * 5 / 2, 'y') + "\r\nshort\n" + std::string(window, 'z'),
  };
  for (size_t t = 0; t < texts.size(); ++t) {
    SCOPED_TRACE("text " + std::to_string(t));
    const std::string path = dir + "lines" + std::to_string(t) + ".txt";
    zktest::WriteFile(path, texts[t]);
    std::vector<std::string> read;
    TFileLines lines(path);
    for (std::string_view line; lines.Next(line);) read.emplace_back(line);
    std::vector<std::string> whole;
    for (const std::string_view line : SplitLines(texts[t])) whole.emplace_back(line);
    EXPECT_EQ(read, whole);
  }
  EXPECT_THROW(TFileLines(dir + "missing.txt"), EZkError);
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

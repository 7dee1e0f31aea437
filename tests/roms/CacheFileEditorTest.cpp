// The directory cache edited in memory: the same lines as inserting each new
// line into the file in turn, and the note that keeps an unfinished change
// from being trusted.
#include "roms/CacheFileEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "GamesInDirs.h"
#include "ZipFixture.h"
#include "roms/ChangingDirs.h"
#include "roms/PathsList.h"
#include "util/TextUtils.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
const std::string kA4(1, '\xA4');

std::string Line(const std::string& archive, const std::string& member) {
  return kA4 + archive + kA4 + member + kA4 + "0123abcd" + kA4;
}

// The rule applied to a list of lines, one insertion at a time.
void InsertByScan(std::vector<std::string>& lines, const std::string& archive, std::string line) {
  const std::string prefix = kA4 + archive;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].compare(0, prefix.size(), prefix) == 0) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), std::move(line));
      return;
    }
  lines.push_back(std::move(line));
}

TEST(CacheFileEditor, StartsWithTheHeaderAndInsertsBeforeTheArchivesFirstLine) {
  const std::string dir = zktest::FreshDir("zk_cache_editor");
  TCacheFileEditor cache(dir + "zelkovane.dat", "1.20", dir);
  cache.Insert("b.zip", Line("b.zip", "1"));
  cache.Insert("a.zip", Line("a.zip", "1"));
  cache.Insert("b.zip", Line("b.zip", "2"));
  cache.Save();
  EXPECT_EQ(zktest::ReadFile(dir + "zelkovane.dat"),
            "1.20\r\n" + dir + "\r\n" + Line("b.zip", "2") + "\r\n" + Line("b.zip", "1") + "\r\n" +
                Line("a.zip", "1") + "\r\n");
  // Read back: the lines of the file, then the rule goes on.
  TCacheFileEditor again(dir + "zelkovane.dat", "1.20", "other");
  again.Insert("a.zip", Line("a.zip", "2"));
  EXPECT_EQ(again.Lines(),
            (std::vector<std::string>{"1.20", dir, Line("b.zip", "2"), Line("b.zip", "1"),
                                      Line("a.zip", "2"), Line("a.zip", "1")}));
}

// Names that begin with one another, one holding the separator byte, lines
// taken back: always the lines of the plain rule.
TEST(CacheFileEditor, AgreesWithTheRuleAppliedLineByLine) {
  const std::string dir = zktest::FreshDir("zk_cache_editor_rule");
  const std::vector<std::string> names = {"a.zip",           "a.zip.zip", "a.zip (1).zip", "b.zip",
                                          "K\xC3\xA4se.zip", "K\xC3.zip", "c.zip",         "A.zip"};
  std::mt19937 random(12);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> expected = {"1.20", dir};
    std::string bytes = "1.20\r\n" + dir + "\r\n";
    const int start = static_cast<int>(random() % 6);
    for (int i = 0; i < start; ++i) {
      const std::string& name = names[random() % names.size()];
      expected.push_back(Line(name, "s" + std::to_string(i)));
      bytes += expected.back() + "\r\n";
    }
    zktest::WriteFile(dir + "zelkovane.dat", bytes);
    TCacheFileEditor cache(dir + "zelkovane.dat", "1.20", dir);
    std::vector<std::pair<TCacheFileEditor::Handle, std::string>> added;
    for (int i = 0; i < 12; ++i) {
      const std::string& name = names[random() % names.size()];
      if (!added.empty() && random() % 5 == 0) {
        const size_t which = random() % added.size();
        cache.Remove(added[which].first);
        expected.erase(std::find(expected.begin(), expected.end(), added[which].second));
        added.erase(added.begin() + static_cast<std::ptrdiff_t>(which));
        continue;
      }
      const std::string line = Line(name, "n" + std::to_string(i));
      added.emplace_back(cache.Insert(name, line), line);
      InsertByScan(expected, name, line);
    }
    ASSERT_EQ(cache.Lines(), expected) << "round " << round;
  }
}

TEST(ChangingDirs, NotedDirectoriesAreKeptUntilForgotten) {
  const std::string app = zktest::FreshDir("zk_changing_dirs");
  TChangingDirs changing(app);
  EXPECT_TRUE(changing.Noted().empty());
  changing.Note({"/r/one/", "/r/two words/"});
  changing.Note({"/r/one/"});
  EXPECT_EQ(TChangingDirs(app).Noted(), (std::set<std::string>{"/r/one/", "/r/two words/"}));
  changing.Forget({"/r/one/"});
  EXPECT_EQ(changing.Noted(), std::set<std::string>{"/r/two words/"});
  changing.Forget({"/r/two words/"});
  EXPECT_FALSE(fs::exists(app + "changing-dirs.txt"));
}

struct UnfinishedChange : zktest::GamesInDirs {
  UnfinishedChange() : GamesInDirs("zk_unfinished_change") {}
};

// An archive written, its cache line not yet, and no stamps to tell (a
// cache of an earlier version): the next scan reads the noted directory's
// archives, the others stand as their caches say.
TEST_F(UnfinishedChange, TheNextScanRereadsANotedDirectory) {
  TPathsList::WriteProbe = [](const std::string& d) { return fs::is_directory(d); };
  const std::string one = dir + "one/";
  const std::string two = dir + "two/";
  fs::create_directories(one);
  fs::create_directories(two);
  zktest::WriteFile(one + "a.zip", zktest::BuildZip({{{"a.bin", "A"}}, "", "", ""}));
  zktest::WriteFile(two + "b.zip", zktest::BuildZip({{{"b.bin", "B"}}, "", "", ""}));
  TPathsList paths;
  paths.AddPath(one);
  paths.AddPath(two);
  paths.ScanRoms(*games, false);
  EXPECT_EQ(paths.ZipRomsByCrc.Count(), 2);
  zktest::WriteFile(one + "a.zip",
                    zktest::BuildZip({{{"a.bin", "A"}, {"n.bin", "N"}}, "", "", ""}));
  zktest::WriteFile(two + "b.zip",
                    zktest::BuildZip({{{"b.bin", "B"}, {"m.bin", "M"}}, "", "", ""}));
  fs::remove_all(games->AppDir + "stamps");
  TChangingDirs(games->AppDir).Note({one});
  paths.ScanRoms(*games, false);
  EXPECT_EQ(paths.ZipRomsByCrc.Count(), 3);  // one's changed archive read, two's not
  EXPECT_NE(zktest::ReadFile(one + "zelkovane.dat").find("n.bin"), std::string::npos);
  EXPECT_EQ(zktest::ReadFile(two + "zelkovane.dat").find("m.bin"), std::string::npos);
  EXPECT_TRUE(TChangingDirs(games->AppDir).Noted().empty());
  TPathsList::WriteProbe = nullptr;
}

}  // namespace
}  // namespace zk

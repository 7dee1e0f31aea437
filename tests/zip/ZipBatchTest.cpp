// The grouped jobs of the merge: many files into one archive in one job,
// and many members read from one archive opened once.
#include <gtest/gtest.h>

#include <filesystem>

#include "SmallGames.h"
#include "ZipFixture.h"
#include "zip/ZipLibrary.h"

namespace zk::ziplib {
namespace {

namespace fs = std::filesystem;

TEST(ZipBatch, AddFilesAsWritesEveryPairInOneJobTheLastOfANameWinning) {
  const std::string dir = zktest::FreshDir("zk_zip_batch_add");
  zktest::WriteArchive(dir + "t.zip", {zktest::Rom("keep.bin", "K"), zktest::Rom("old.bin", "O")});
  zktest::WriteFile(dir + "1", zktest::LabelData("N1"));
  zktest::WriteFile(dir + "2", zktest::LabelData("N2"));
  zktest::WriteFile(dir + "3", zktest::LabelData("N3"));
  std::string error;
  std::vector<bool> added;
  const int count = AddFilesAs(dir + "t.zip",
                               {{dir + "1", "old.bin"},
                                {dir + "2", "new.bin"},
                                {dir + "missing", "gone.bin"},
                                {dir + "3", "new.bin"}},
                               9, error, &added);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(added, (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(zktest::ArchiveMembers(dir + "t.zip"),
            (std::vector<std::string>{"keep.bin=" + zktest::LabelCrc("K"),
                                      "old.bin=" + zktest::LabelCrc("N1"),
                                      "new.bin=" + zktest::LabelCrc("N3")}));
  // An archive that cannot be opened takes nothing and stays as it was.
  zktest::WriteFile(dir + "bad.zip", "no archive");
  EXPECT_FALSE(CanUpdate(dir + "bad.zip", error));
  EXPECT_TRUE(CanUpdate(dir + "new.zip", error));
  EXPECT_EQ(AddFilesAs(dir + "bad.zip", {{dir + "1", "x.bin"}}, 9, error, &added), 0);
  EXPECT_EQ(added, std::vector<bool>{false});
  EXPECT_EQ(zktest::ReadFile(dir + "bad.zip"), "no archive");
  EXPECT_FALSE(fs::exists(dir + "new.zip"));
}

TEST(ZipBatch, KeepingMembersOfTheSameNameSkipsThePairsThatWouldReplaceThem) {
  const std::string dir = zktest::FreshDir("zk_zip_batch_keep");
  zktest::WriteArchive(dir + "t.zip", {zktest::Rom("old.bin", "O")});
  zktest::WriteFile(dir + "1", zktest::LabelData("N1"));
  zktest::WriteFile(dir + "2", zktest::LabelData("N2"));
  std::string error;
  std::vector<bool> added;
  EXPECT_EQ(AddFilesAs(dir + "t.zip",
                       {{dir + "1", "old.bin"}, {dir + "1", "new.bin"}, {dir + "2", "new.bin"}}, 9,
                       error, &added, TSameName::Keep),
            1);
  EXPECT_EQ(added, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(zktest::ArchiveMembers(dir + "t.zip"),
            (std::vector<std::string>{"old.bin=" + zktest::LabelCrc("O"),
                                      "new.bin=" + zktest::LabelCrc("N1")}));
}

TEST(ZipBatch, AReaderExtractsManyMembersFromOneOpeningAndRefusesDamagedData) {
  const std::string dir = zktest::FreshDir("zk_zip_batch_read");
  zktest::FixtureMember damaged = zktest::Rom("bad.bin", "D");
  damaged.WrongCrc = true;
  zktest::WriteArchive(dir + "s.zip",
                       {zktest::Rom("Sub/A.BIN", "A"), damaged, zktest::Rom("b.bin", "B")});
  TArchiveReader reader;
  std::string error;
  EXPECT_FALSE(reader.Open(dir + "s.zip", 2, error));  // listed with another count
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(reader.Open(dir + "s.zip", 3, error));
  EXPECT_TRUE(reader.ExtractTo(0, dir + "first"));
  EXPECT_FALSE(reader.ExtractTo(1, dir + "second"));
  EXPECT_FALSE(fs::exists(dir + "second"));
  EXPECT_TRUE(reader.ExtractTo(2, dir + "third"));
  EXPECT_FALSE(reader.ExtractTo(2, dir + "first"));  // never over a file
  EXPECT_EQ(zktest::ReadFile(dir + "first"), zktest::LabelData("A"));
  EXPECT_EQ(zktest::ReadFile(dir + "third"), zktest::LabelData("B"));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"first", "s.zip", "third"}));
}

}  // namespace
}  // namespace zk::ziplib

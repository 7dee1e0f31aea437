// The grouped jobs of the merge: many files into one archive in one job,
// and many members read from one archive opened once.
#include <gtest/gtest.h>

#include <filesystem>

#include "SmallGames.h"
#include "ZipFixture.h"
#include "zip/ZipDirEntry.h"
#include "zip/ZipLibrary.h"

namespace zk::ziplib {
namespace {

namespace fs = std::filesystem;

// AddFilesAs takes (source path, member name) pairs, a compression level of 9 and an error string,
// fills added with one flag per pair, and returns how many pairs were written.
TEST(ZipBatch, AddFilesAsWritesEveryPairInOneJobTheLastOfANameWinning) {
  const std::string dir = zktest::FreshDir("zk_zip_batch_add");
  zktest::WriteArchive(dir + "t.zip", {zktest::Rom("keep.bin", "K"), zktest::Rom("old.bin", "O")});
  zktest::WriteFile(dir + "1", zktest::LabelData("N1"));
  zktest::WriteFile(dir + "2", zktest::LabelData("N2"));
  zktest::WriteFile(dir + "3", zktest::LabelData("N3"));
  std::string error;
  std::vector<bool> added;
  // The missing source is the only false flag and both pairs for new.bin count, giving 3. The
  // archive still ends with a single new.bin holding N3, old.bin now holds N1, and keep.bin is
  // left alone.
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
  // CanUpdate refuses a file that is not an archive but accepts a path where no file exists yet.
  EXPECT_FALSE(CanUpdate(dir + "bad.zip", error));
  EXPECT_TRUE(CanUpdate(dir + "new.zip", error));
  EXPECT_EQ(AddFilesAs(dir + "bad.zip", {{dir + "1", "x.bin"}}, 9, error, &added), 0);
  // added is refilled by this call, so it holds one flag for its one pair rather than the four
  // from the call before.
  EXPECT_EQ(added, std::vector<bool>{false});
  EXPECT_EQ(zktest::ReadFile(dir + "bad.zip"), "no archive");
  // Neither CanUpdate nor the refused add creates new.zip.
  EXPECT_FALSE(fs::exists(dir + "new.zip"));
}

TEST(ZipBatch, KeepingMembersOfTheSameNameSkipsThePairsThatWouldReplaceThem) {
  const std::string dir = zktest::FreshDir("zk_zip_batch_keep");
  zktest::WriteArchive(dir + "t.zip", {zktest::Rom("old.bin", "O")});
  zktest::WriteFile(dir + "1", zktest::LabelData("N1"));
  zktest::WriteFile(dir + "2", zktest::LabelData("N2"));
  std::string error;
  std::vector<bool> added;
  // With TSameName::Keep a pair is skipped when its name is already a member, including one added
  // earlier in the same job. old.bin is refused, the first new.bin goes in, and the second new.bin
  // then finds it, so 1 is written.
  EXPECT_EQ(AddFilesAs(dir + "t.zip",
                       {{dir + "1", "old.bin"}, {dir + "1", "new.bin"}, {dir + "2", "new.bin"}}, 9,
                       error, &added, TSameName::Keep),
            1);
  EXPECT_EQ(added, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(zktest::ArchiveMembers(dir + "t.zip"),
            (std::vector<std::string>{"old.bin=" + zktest::LabelCrc("O"),
                                      "new.bin=" + zktest::LabelCrc("N1")}));
}

TEST(ZipBatch, AReaderReadsManyMembersFromOneOpeningAndRefusesDamagedData) {
  const std::string dir = zktest::FreshDir("zk_zip_batch_read");
  zktest::FixtureMember damaged = zktest::Rom("bad.bin", "D");
  damaged.WrongCrc = true;
  zktest::WriteArchive(dir + "s.zip",
                       {zktest::Rom("Sub/A.BIN", "A"), damaged, zktest::Rom("b.bin", "B")});
  TArchiveReader reader;
  std::string error;
  // Open is given the member count the caller expects, and 2 against the archive's 3 fails and
  // leaves a message in error.
  EXPECT_FALSE(reader.Open(dir + "s.zip", 2, error));  // listed with another count
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(reader.Open(dir + "s.zip", 3, error));
  std::string data;
  EXPECT_TRUE(reader.Read(0, data));
  EXPECT_EQ(data, zktest::LabelData("A"));
  // Member 1 was stored with a wrong CRC, so its read fails and hands back no data.
  EXPECT_FALSE(reader.Read(1, data));
  EXPECT_TRUE(data.empty());
  EXPECT_TRUE(reader.Read(2, data));
  EXPECT_EQ(data, zktest::LabelData("B"));
  // Index 3 is past the archive's three members.
  EXPECT_FALSE(reader.Read(3, data));

  // Held in memory, added in one job.
  const std::string a = "first", b = "second";
  std::vector<bool> added;
  // AddBuffersAs takes pointers to strings in memory instead of paths. t.zip does not exist yet in
  // this fresh directory, so the job creates it, and Keep skips the third pair because a.bin went
  // in with the first.
  EXPECT_EQ(AddBuffersAs(dir + "t.zip", {{&a, "a.bin"}, {&b, "b.bin"}, {&b, "a.bin"}}, 9, error,
                         &added, TSameName::Keep),
            2);
  EXPECT_EQ(added, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(zktest::ArchiveMembers(dir + "t.zip"),
            (std::vector<std::string>{"a.bin=" + CrcToText(zktest::Crc32Of(a)),
                                      "b.bin=" + CrcToText(zktest::Crc32Of(b))}));
}

}  // namespace
}  // namespace zk::ziplib

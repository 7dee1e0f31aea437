// The repair: each handler on small collections, with its archives, caches,
// model and messages checked afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "RomWorld.h"
#include "ZipFixture.h"
#include "roms/ChangingDirs.h"
#include "roms/PathsList.h"
#include "zip/ZipMaster.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using zktest::RomCrc;

// Five sets in which the content "S" is used by galaxian, mspacman and digdug under three
// different member names (shared.bin, ms-shared.bin, dd-shared.bin). One extracted copy of S can
// therefore feed three adds that each need their own name. frogger needs a single rom.
const std::vector<zktest::GameSpec> kGames = {
    {"pacman", "", {{"pm1.bin", "P1"}, {"pm2.bin", "P2"}}},
    {"galaxian", "", {{"gal1.bin", "G1"}, {"shared.bin", "S"}}},
    {"mspacman", "", {{"ms1.bin", "M1"}, {"ms-shared.bin", "S"}}},
    {"digdug", "", {{"dd1.bin", "D1"}, {"dd-shared.bin", "S"}}},
    {"frogger", "", {{"fr1.bin", "F1"}}},
};

struct Repair : zktest::RomWorld {
  // The directory is named after the running test, so each test starts from its own files and
  // leaves nothing for another test to trip on.
  Repair()
      : RomWorld("zk_repair_" +
                 std::string(testing::UnitTest::GetInstance()->current_test_info()->name())) {}
  void SetUp() override {
    // The base SetUp comes first because it builds the games list that the sets are then added to.
    RomWorld::SetUp();
    zktest::AddGames(*games, kGames);
  }
  // Carries out the lines (placeholders expanded).
  TRepairResult Run(const std::vector<std::string>& lines) {
    TStrings ops;
    // Expand fills in placeholders such as {D} and {crc:J}, and each expanded line becomes one
    // operation of the plan, in the order given.
    for (const std::string& line : Expand(lines)) ops.Add(line);
    return paths->Repair(*games, ops);
  }
  // Members of an archive on disk as "name=crc", in directory order.
  static std::vector<std::string> Members(const std::string& archive) {
    // Entries come back in the archive's own directory order. Tests compare them as whole vectors,
    // so an added member has to land at the expected position, not just be present.
    TZipMaster zip;
    zip.SetZipFileName(archive);
    std::vector<std::string> out;
    for (int e = 0; e < zip.EntryCount(); ++e)
      out.push_back(zip.Entries()[static_cast<size_t>(e)].FileName + "=" +
                    CrcToText(zip.Entries()[static_cast<size_t>(e)].Crc32));
    return out;
  }
  std::string Cache(const std::string& d) const { return zktest::ReadFile(d + "zelkovane.dat"); }
  std::string Line(const std::string& archive, const std::string& member,
                   const std::string& id) const {
    // Builds one cache member line the way the repair lines are built, through Expand. It leaves
    // out the trailing CR LF of the file, which is why the end-of-cache check adds "\r\n" and
    // subtracts 2 from the size.
    return Expand("¤" + archive + "¤" + member + "¤" + RomCrc(id) + "¤");
  }
  // The member lines a forced scan writes for the directory, as a set.
  std::multiset<std::string> ScannedLines(const std::string& d) {
    // The current cache is moved aside so the forced scan below writes a whole new one instead of
    // updating the file under test. The error_code forms keep a directory without a cache from
    // throwing. In that case the final rename also does nothing, and no cache is left.
    const std::string saved = d + "zelkovane.dat.saved";
    std::error_code ec;
    fs::rename(d + "zelkovane.dat", saved, ec);
    // A separate TPathsList is used so the model held by paths, which the test goes on checking,
    // is not rebuilt by this scan.
    TPathsList fresh;
    fresh.AddPath(d);
    fresh.ScanRoms(*games, true);
    auto lines = zktest::CacheMemberLines(d + "zelkovane.dat");
    fs::remove(d + "zelkovane.dat", ec);
    fs::rename(saved, d + "zelkovane.dat", ec);
    return lines;
  }
  std::vector<std::string> WorkFiles() const {
    // Extractions go to the work directory. Tests expect it to be empty after a repair, whether or
    // not the plan deleted the extracted copy itself.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(games->WorkDir))
      files.push_back(e.path().filename().string());
    return files;
  }
};

TEST_F(Repair, DeleteRomsAskedNoChangesNothing) {
  const std::string d = RomDir("D");
  zktest::WriteArchive(d + "pacman.zip", {{"pm1.bin", "P1"}, {"junk.txt", "J"}});
  paths->ScanRoms(*games, true);
  const auto before = zktest::Snapshot(dir);
  paths->DeleteRoms = true;
  // With DeleteRoms on, the repair asks before deleting. Answering no must cancel the whole plan:
  // the single box is that question, the directory is unchanged byte for byte, and the model still
  // counts both members (pm1.bin and junk.txt).
  confirm = false;
  EXPECT_EQ(Run({"¤deleterom¤{D}pacman.zip¤junk.txt¤{crc:J}"}), TRepairResult::Cancelled);
  EXPECT_EQ(boxes,
            (std::vector<std::string>{
                "confirmation: Are you sure you want to delete all bad and useless roms ?"}));
  EXPECT_EQ(zktest::Snapshot(dir), before);
  EXPECT_EQ(paths->ZipRomsByCrc.Count(), 2);

  // Without DeleteRoms nothing is asked.
  boxes.clear();
  // With DeleteRoms off, the same line runs without a question. Only junk.txt goes, and the cache
  // kept up by the repair equals what a fresh scan writes.
  paths->DeleteRoms = false;
  EXPECT_EQ(Run({"¤deleterom¤{D}pacman.zip¤junk.txt¤{crc:J}"}), TRepairResult::Done);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Members(d + "pacman.zip"), (std::vector<std::string>{"pm1.bin=" + RomCrc("P1")}));
  EXPECT_EQ(zktest::CacheMemberLines(d + "zelkovane.dat"), ScannedLines(d));
}

TEST_F(Repair, OneExtractionServesThreeAddsUnderDifferentNames) {
  const std::string d = RomDir("D");
  zktest::WriteArchive(d + "frogger.zip", {{"x.bin", "S"}, {"fr1.bin", "F1"}});
  zktest::WriteArchive(d + "galaxian.zip", {{"gal1.bin", "G1"}});
  paths->ScanRoms(*games, true);
  std::vector<int> progress;
  paths->OnProgress = [&](int p) { progress.push_back(p); };
  // x.bin (content S) is extracted once from frogger.zip and added three times under the names
  // each set uses. digdug.zip and mspacman.zip do not exist yet and are created; galaxian.zip
  // gains a member. Only after the adds are the source member and the extracted copy deleted.
  EXPECT_EQ(Run({"¤extractrom¤{D}frogger.zip¤x.bin¤",
                 "¤zipfile¤x.bin¤{D}digdug.zip¤dd-shared.bin¤{crc:S}¤",
                 "¤zipfile¤x.bin¤{D}mspacman.zip¤ms-shared.bin¤{crc:S}¤",
                 "¤zipfile¤x.bin¤{D}galaxian.zip¤shared.bin¤{crc:S}¤",
                 "¤deleterom¤{D}frogger.zip¤x.bin¤{crc:S}", "¤deletefile¤x.bin¤"}),
            TRepairResult::Done);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Members(d + "digdug.zip"), (std::vector<std::string>{"dd-shared.bin=" + RomCrc("S")}));
  EXPECT_EQ(Members(d + "mspacman.zip"),
            (std::vector<std::string>{"ms-shared.bin=" + RomCrc("S")}));
  // In the archive itself the added member follows gal1.bin. The cache checks below show the
  // opposite order for the cache lines.
  EXPECT_EQ(Members(d + "galaxian.zip"),
            (std::vector<std::string>{"gal1.bin=" + RomCrc("G1"), "shared.bin=" + RomCrc("S")}));
  EXPECT_EQ(Members(d + "frogger.zip"), (std::vector<std::string>{"fr1.bin=" + RomCrc("F1")}));
  // The new archives' lines go at the end of the cache; a line of an
  // existing archive goes before its other lines.
  const std::string cache = Cache(d);
  EXPECT_LT(cache.find(Line("galaxian.zip", "shared.bin", "S")),
            cache.find(Line("galaxian.zip", "gal1.bin", "G1")));
  // The new archives' lines are appended in the order of the plan: digdug, then mspacman. So
  // mspacman's line is the very last one, followed only by CR LF.
  EXPECT_EQ(cache.substr(cache.size() - Line("mspacman.zip", "ms-shared.bin", "S").size() - 2),
            Line("mspacman.zip", "ms-shared.bin", "S") + "\r\n");
  EXPECT_EQ(zktest::CacheMemberLines(d + "zelkovane.dat"), ScannedLines(d));
  EXPECT_TRUE(WorkFiles().empty());
  // Progress reached 100 at some point. Five members are counted afterwards: fr1, gal1, shared,
  // dd-shared and ms-shared.
  EXPECT_NE(std::find(progress.begin(), progress.end(), 100), progress.end());
  // The model was rebuilt from the caches.
  EXPECT_EQ(paths->ZipRomsByCrc.Count(), 5);
}

TEST_F(Repair, ALineAloneReportsProgressHundred) {
  const std::string d = RomDir("D");
  zktest::WriteArchive(d + "pacman.zip", {{"pm1.bin", "P1"}});
  paths->ScanRoms(*games, true);
  std::vector<int> progress;
  paths->OnProgress = [&](int p) { progress.push_back(p); };
  // A plan of one line, which deletes a file that is not there, still counts as done, and its
  // first progress report is already 100.
  EXPECT_EQ(Run({"¤deletefile¤nothing.bin¤"}), TRepairResult::Done);
  EXPECT_EQ(progress.front(), 100);
}

TEST_F(Repair, DeleteRomOfAMemberAlreadyGoneWarnsAndLeavesTheCache) {
  const std::string d = RomDir("D");
  zktest::WriteArchive(d + "pacman.zip", {{"pm1.bin", "P1"}});
  paths->ScanRoms(*games, true);
  const std::string cache = Cache(d);
  // The cache still lists only pm1.bin, and junk.txt is not in the archive. The line therefore
  // ends Incomplete with a warning that names the CRC it looked for, and the cache text stays byte
  // for byte as it was.
  EXPECT_EQ(Run({"¤deleterom¤{D}pacman.zip¤junk.txt¤{crc:J}"}), TRepairResult::Incomplete);
  EXPECT_EQ(boxes,
            Expand(std::vector<std::string>{
                "warning: Can't delete rom junk.txt. File deletion aborted.\nThe archive holds no "
                "member junk.txt of CRC {crc:J}."}));
  EXPECT_EQ(Cache(d), cache);
}

TEST_F(Repair, DeleteFileTakesTheArchiveAndItsCacheLines) {
  const std::string d = RomDir("D");
  zktest::WriteArchive(d + "pacman.zip", {{"pm1.bin", "P1"}});
  // Sub/JUNK.TXT is stored under a folder and in capitals, so the scan writes its cache line under
  // another spelling. Deleting the archive must still remove that line along with junk2.txt's,
  // leaving only pacman's.
  zktest::WriteArchive(d + "junk.zip", {{"Sub/JUNK.TXT", "J"}, {"junk2.txt", "J2"}});
  paths->ScanRoms(*games, true);
  EXPECT_EQ(Run({"¤deletefile¤{D}junk.zip¤"}), TRepairResult::Done);
  EXPECT_FALSE(fs::exists(d + "junk.zip"));
  EXPECT_EQ(zktest::CacheMemberLines(d + "zelkovane.dat"),
            (std::multiset<std::string>{Line("pacman.zip", "pm1.bin", "P1")}));
  // A scan from the caches then sees one archive, so no stale line revives junk.zip.
  paths->ScanRoms(*games, false);
  EXPECT_EQ(paths->AllFiles.Count(), 1);
}

TEST_F(Repair, NeitherAMemberNorAnArchiveHoldingTheLastCopyOfARomGoes) {
  const std::string d = RomDir("D");
  zktest::WriteArchive(d + "pacman.zip", {{"pm1.bin", "P1"}});
  zktest::WriteArchive(d + "foo.zip", {{"pm2.bin", "P2"}});
  paths->ScanRoms(*games, true);
  const auto before = zktest::Snapshot(d);
  // P1 exists only in pacman.zip and P2 only in foo.zip, so both lines are refused. Both warnings
  // appear, so a refused deletion does not stop the lines after it; the directory ends up
  // unchanged.
  EXPECT_EQ(Run({"¤deleterom¤{D}pacman.zip¤pm1.bin¤{crc:P1}", "¤deletefile¤{D}foo.zip¤"}),
            TRepairResult::Incomplete);
  EXPECT_EQ(boxes,
            Expand(std::vector<std::string>{
                "warning: Can't delete rom pm1.bin. File deletion aborted.\nIt is the only "
                "copy of this rom.",
                "warning: Can't delete file {D}foo.zip: it holds roms found nowhere else."}));
  EXPECT_EQ(zktest::Snapshot(d), before);
}

TEST_F(Repair, RenameFileRenamesTheLinesOfItsOwnDirectoryOnly) {
  const std::string a = RomDir("A");
  const std::string b = RomDir("B");
  zktest::WriteArchive(a + "foo.zip", {{"pm1.bin", "P1"}, {"pm2.bin", "P2"}});
  zktest::WriteArchive(b + "foo.zip", {{"gal1.bin", "G1"}});
  paths->ScanRoms(*games, true);
  const std::string cacheB = Cache(b);
  // Both directories hold an archive called foo.zip. The rename must touch only the lines of A's
  // cache, and B's cache must stay identical text.
  EXPECT_EQ(Run({"¤renamefile¤{A}foo.zip¤{A}pacman.zip¤"}), TRepairResult::Done);
  EXPECT_TRUE(fs::exists(a + "pacman.zip"));
  EXPECT_EQ(zktest::CacheMemberLines(a + "zelkovane.dat"),
            (std::multiset<std::string>{Line("pacman.zip", "pm1.bin", "P1"),
                                        Line("pacman.zip", "pm2.bin", "P2")}));
  EXPECT_EQ(Cache(b), cacheB);

  // Without a cache the rename starts one; the rebuild then reads A.
  fs::remove(a + "zelkovane.dat");
  EXPECT_EQ(Run({"¤renamefile¤{A}pacman.zip¤{A}pac.zip¤"}), TRepairResult::Done);
  EXPECT_EQ(zktest::CacheMemberLines(a + "zelkovane.dat"),
            (std::multiset<std::string>{Line("pac.zip", "pm1.bin", "P1"),
                                        Line("pac.zip", "pm2.bin", "P2")}));
  // An archive without members (which a scan from the caches does not see)
  // makes way; a name that holds members is never replaced.
  zktest::WriteFile(a + "empty.zip", zktest::BuildZip({}));
  // empty.zip has no members, so the first rename may replace it. The second renames the result
  // back, and pac.zip must still hold both members.
  EXPECT_EQ(Run({"¤renamefile¤{A}pac.zip¤{A}empty.zip¤", "¤renamefile¤{A}empty.zip¤{A}pac.zip¤"}),
            TRepairResult::Done);
  EXPECT_EQ(Members(a + "pac.zip").size(), 2u);
  zktest::WriteArchive(a + "taken.zip", {{"gal1.bin", "G1"}});
  // taken.zip holds a member, so renaming onto it is refused with a warning, and its content stays
  // G1.
  EXPECT_EQ(Run({"¤renamefile¤{A}pac.zip¤{A}taken.zip¤"}), TRepairResult::Incomplete);
  EXPECT_EQ(boxes.back(), Expand("warning: Can't rename file {A}pac.zip."));
  EXPECT_EQ(Members(a + "taken.zip"), (std::vector<std::string>{"gal1.bin=" + RomCrc("G1")}));
}

TEST_F(Repair, CopyFileWritesTheMembersAsTheScanSpellsThem) {
  const std::string ro = RomDir("R", false);
  const std::string w = RomDir("W");
  // The source sits in a read-only directory and holds a folder entry and names in capitals. The
  // copy must be byte-identical, and W's cache must match what a scan of the copy writes.
  zktest::WriteArchive(ro + "foo.zip", {{"Sub/PM1.BIN", "P1"}, {"sub/", "="}, {"PM2.BIN", "P2"}});
  paths->ScanRoms(*games, true);
  const auto readOnlyBefore = zktest::Snapshot(ro);
  EXPECT_EQ(Run({"¤copyfile¤{R}foo.zip¤{W}pacman.zip¤"}), TRepairResult::Done);
  EXPECT_EQ(zktest::ReadFile(w + "pacman.zip"), zktest::ReadFile(ro + "foo.zip"));
  EXPECT_EQ(zktest::CacheMemberLines(w + "zelkovane.dat"), ScannedLines(w));
  EXPECT_EQ(zktest::Snapshot(ro), readOnlyBefore);
  // The copy's lines, folders included, are found again by its deletion.
  EXPECT_EQ(Run({"¤deletefile¤{W}pacman.zip¤"}), TRepairResult::Done);
  EXPECT_FALSE(fs::exists(w + "pacman.zip"));
  // Once the copy is deleted W holds no members, so its cache file goes too, in the same way that
  // a directory without members gets no cache.
  EXPECT_FALSE(fs::exists(w + "zelkovane.dat"));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Repair, AFailedExtractionStopsTheRepairAndLeavesNoCopyBehind) {
  const std::string d = RomDir("D");
  zktest::WriteArchive(d + "pacman.zip", {{"pm1.bin", "P1"}});
  zktest::WriteArchive(d + "foo.zip", {{"pm2.bin", "P2"}});
  paths->ScanRoms(*games, true);
  EXPECT_EQ(
      Run({"¤extractrom¤{D}foo.zip¤pm2.bin¤", "¤zipfile¤pm2.bin¤{D}pacman.zip¤pm2.bin¤{crc:P2}¤",
           "¤extractrom¤{D}foo.zip¤absent.bin¤", "¤renamefile¤{D}foo.zip¤{D}bar.zip¤"}),
      TRepairResult::Incomplete);
  EXPECT_EQ(boxes, Expand(std::vector<std::string>{"warning: File absent.bin: Zip problem... not "
                                                   "copied.\nNo member absent.bin in {D}foo.zip"}));
  // The lines before it were carried out, the ones after it were not.
  EXPECT_EQ(Members(d + "pacman.zip"),
            (std::vector<std::string>{"pm1.bin=" + RomCrc("P1"), "pm2.bin=" + RomCrc("P2")}));
  EXPECT_TRUE(fs::exists(d + "foo.zip"));
  EXPECT_EQ(zktest::CacheMemberLines(d + "zelkovane.dat"), ScannedLines(d));
  // The pm2.bin extracted by the first line is gone from the work directory although no deletefile
  // line ran for it.
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(Repair, AnAddNeverReplacesAMemberOfThatNameWithOtherData) {
  const std::string d = RomDir("D");
  zktest::WriteArchive(d + "pacman.zip", {{"pm1.bin", "P2"}});
  zktest::WriteArchive(d + "foo.zip", {{"pm1.bin", "P1"}});
  paths->ScanRoms(*games, true);
  EXPECT_EQ(
      Run({"¤extractrom¤{D}foo.zip¤pm1.bin¤", "¤zipfile¤pm1.bin¤{D}pacman.zip¤pm1.bin¤{crc:P1}¤",
           "¤deleterom¤{D}foo.zip¤pm1.bin¤{crc:P1}"}),
      TRepairResult::Incomplete);
  EXPECT_EQ(boxes, (std::vector<std::string>{"warning: File pm1.bin: Zip problem... not "
                                             "copied.\nThe archive already holds another file "
                                             "named pm1.bin"}));
  EXPECT_EQ(Members(d + "pacman.zip"), (std::vector<std::string>{"pm1.bin=" + RomCrc("P2")}));
  EXPECT_EQ(Members(d + "foo.zip"), (std::vector<std::string>{"pm1.bin=" + RomCrc("P1")}));
}

TEST_F(Repair, TheLastMemberTakenTakesTheArchiveAndNoDirectoryStaysNotedAsChanging) {
  const std::string d = RomDir("D");
  zktest::WriteArchive(d + "pacman.zip", {{"pm1.bin", "P1"}});
  zktest::WriteArchive(d + "pacmanx.zip", {{"pm1.bin", "P1"}});
  paths->ScanRoms(*games, true);
  // P1 remains in pacman.zip, so deleting pacmanx.zip's only member is allowed, and it takes the
  // now empty archive with it. After the repair, no directory is left noted in changing-dirs.txt.
  EXPECT_EQ(Run({"¤deleterom¤{D}pacmanx.zip¤pm1.bin¤{crc:P1}"}), TRepairResult::Done);
  EXPECT_FALSE(fs::exists(d + "pacmanx.zip"));
  EXPECT_FALSE(fs::exists(games->AppDir + "changing-dirs.txt"));
  EXPECT_EQ(zktest::CacheMemberLines(d + "zelkovane.dat"), ScannedLines(d));
}

TEST_F(Repair, AMarkedDirectoryIsReadFromItsArchivesAtTheNextScan) {
  const std::string d = RomDir("D");
  zktest::WriteArchive(d + "pacman.zip", {{"pm1.bin", "P1"}});
  paths->ScanRoms(*games, true);
  // A repair stopped half-way: an archive changed, its cache not yet.
  zktest::WriteArchive(d + "pacman.zip", {{"pm1.bin", "P1"}, {"pm2.bin", "P2"}});
  zktest::WriteFile(d + ".zk-edit-1-1.part", "left over");
  TChangingDirs(games->AppDir).Note({d});
  // An unforced scan must still reread this directory's archives, which gives two members rather
  // than the one the cache lists. It then rewrites the cache, drops the note and removes the
  // leftover part file.
  paths->ScanRoms(*games, false);
  EXPECT_EQ(paths->ZipRomsByCrc.Count(), 2);
  EXPECT_EQ(zktest::CacheMemberLines(d + "zelkovane.dat"), ScannedLines(d));
  EXPECT_FALSE(fs::exists(games->AppDir + "changing-dirs.txt"));
  EXPECT_FALSE(fs::exists(d + ".zk-edit-1-1.part"));
}

}  // namespace
}  // namespace zk

// The audit on small collections: the report lines and the fix-operation
// lines each case plans, exactly. "{D}" stands for a rom directory's path,
// "{crc:X}" for the CRC of content X, "¤" for the separator byte 0xA4.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "RomWorld.h"
#include "ZipFixture.h"
#include "roms/PathsList.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using zktest::ArchiveSpec;

// The database of every case. GamesUsingRom of S names, in order: digdug
// "dd-shared.bin", mspacman "ms-shared.bin", galaxian "shared.bin"; of T:
// alpha "alpha.bin", then beta "t.bin".
const std::vector<zktest::GameSpec> kGames = {
    {"pacman", "", {{"pm1.bin", "P1"}, {"pm2.bin", "P2"}}},
    {"pacmanf", "pacman", {{"pm1.bin", "P1"}, {"pmf2.bin", "PF2"}}},
    {"galaxian", "", {{"gal1.bin", "G1"}, {"shared.bin", "S"}}},
    {"mspacman", "", {{"ms1.bin", "M1"}, {"ms-shared.bin", "S"}}},
    {"digdug", "", {{"dd1.bin", "D1"}, {"dd-shared.bin", "S"}, {"pal.bin", "nodump"}}},
    {"frogger", "", {{"fr1.bin", "F1"}}},
    {"wishes", "", {{"three wishes.bin", "W1"}}},
    {"alpha", "", {{"alpha.bin", "T"}}},
    {"beta", "", {{"t.bin", "T"}}},
    // A clone whose rom has the parent's rom's name and other data.
    {"conflict", "", {{"c.bin", "C1"}}},
    {"conflictb", "conflict", {{"c.bin", "C2"}}},
};

struct AuditCase {
  std::string Name;
  std::vector<std::pair<std::string, bool>> Dirs;                           // name, writable
  std::vector<std::tuple<std::string, std::string, ArchiveSpec>> Archives;  // dir, file, members
  bool DeleteFiles = false;
  bool DeleteRoms = false;
  std::vector<std::string> Report;
  std::vector<std::string> Ops;
};

const std::vector<AuditCase> kCases = {
    {"EmptyCollection", {{"D", true}}, {}, true, true, {"", ""}, {}},
    {"BadlyNamedZipIsRenamed",
     {{"D", true}},
     {{"D", "foo.zip", {{"pm1.bin", "P1"}}}},
     false,
     false,
     {"rename zip {D}foo.zip to {D}pacman.zip", "", ""},
     {"¤renamefile¤{D}foo.zip¤{D}pacman.zip¤"}},
    {"BadlyNamedZipOnAReadOnlyDirectoryIsCopied",
     {{"R", false}, {"W", true}},
     {{"R", "foo.zip", {{"pm1.bin", "P1"}}}},
     true,
     true,
     {"copy zip {R}foo.zip to {W}pacman.zip", "", ""},
     {"¤copyfile¤{R}foo.zip¤{W}pacman.zip¤"}},
    {"SecondCopyInALaterDirectoryGoesWithDeleteFiles",
     {{"A", true}, {"B", true}},
     {{"A", "pacman.zip", {{"pm1.bin", "P1"}}}, {"B", "pacman.zip", {{"pm1.bin", "P1"}}}},
     true,
     false,
     {"", "", "File {B}pacman.zip not used. (delete)"},
     {"¤deletefile¤{B}pacman.zip¤"}},
    // Without DeleteFiles the walk still takes the copy's member away (the
    // set's archive in A holds it); the archive, left empty, then goes.
    {"SecondCopyWithoutDeleteFilesLosesItsMembers",
     {{"A", true}, {"B", true}},
     {{"A", "pacman.zip", {{"pm1.bin", "P1"}}}, {"B", "pacman.zip", {{"pm1.bin", "P1"}}}},
     false,
     false,
     {"", "rom {B}pacman.zip - pm1.bin not used in this set (delete).", "",
      "File {B}pacman.zip not used. (delete)"},
     {"¤deleterom¤{B}pacman.zip¤pm1.bin¤{crc:P1}", "¤deletefile¤{B}pacman.zip¤"}},
    {"CloneRomGoesToTheParentAndTheCloneZipGoesWithoutDeleteFiles",
     {{"D", true}},
     {{"D", "pacmanf.zip", {{"pm1.bin", "P1"}}}},
     false,
     false,
     {"", "copy rom {D}pacmanf.zip - pm1.bin - {D}pacman.zip - pm1.bin",
      "rom {D}pacmanf.zip - pm1.bin not used in this set (delete).", "",
      "File {D}pacmanf.zip not used. (delete)"},
     {"¤extractrom¤{D}pacmanf.zip¤pm1.bin¤", "¤zipfile¤pm1.bin¤{D}pacman.zip¤pm1.bin¤{crc:P1}¤",
      "¤deleterom¤{D}pacmanf.zip¤pm1.bin¤{crc:P1}",
      // The extracted copy goes too: nothing extracted stays in the work directory.
      "¤deletefile¤pm1.bin¤", "¤deletefile¤{D}pacmanf.zip¤"}},
    {"UnknownMemberGoesWithDeleteRoms",
     {{"D", true}},
     {{"D", "pacman.zip", {{"pm1.bin", "P1"}, {"junk.txt", "J"}}}},
     false,
     true,
     {"", "rom {D}pacman.zip - junk.txt unknown. (delete)", ""},
     {"¤deleterom¤{D}pacman.zip¤junk.txt¤{crc:J}"}},
    {"UnknownMemberStaysWithoutDeleteRoms",
     {{"D", true}},
     {{"D", "pacman.zip", {{"pm1.bin", "P1"}, {"junk.txt", "J"}}}},
     true,
     false,
     {"", ""},
     {}},
    {"UnknownMemberStaysOnAReadOnlyDirectory",
     {{"R", false}, {"W", true}},
     {{"R", "pacman.zip", {{"pm1.bin", "P1"}, {"junk.txt", "J"}}}},
     true,
     true,
     {"", ""},
     {}},
    {"UnknownMemberOfAZipPlannedForDeletionIsNotDeletedAlone",
     {{"D", true}},
     {{"D", "junk.zip", {{"junk.txt", "J"}}}},
     true,
     true,
     {"", "", "File {D}junk.zip not used. (delete)"},
     {"¤deletefile¤{D}junk.zip¤"}},
    // An empty member has the CRC of roms without a dump; it is no rom.
    {"EmptyMemberIsUnknown",
     {{"D", true}},
     {{"D", "pacman.zip", {{"pm1.bin", "P1"}, {"empty.txt", "="}}}},
     false,
     true,
     {"", "rom {D}pacman.zip - empty.txt unknown. (delete)", ""},
     {"¤deleterom¤{D}pacman.zip¤empty.txt¤00000000"}},
    {"ContentOfThreeGamesPresentOnceInOneOfThem",
     {{"D", true}},
     {{"D", "galaxian.zip", {{"shared.bin", "S"}}}},
     false,
     false,
     {"", "copy rom {D}galaxian.zip - shared.bin - {D}digdug.zip - dd-shared.bin",
      "copy rom {D}galaxian.zip - shared.bin - {D}mspacman.zip - ms-shared.bin", ""},
     {"¤extractrom¤{D}galaxian.zip¤shared.bin¤",
      "¤zipfile¤shared.bin¤{D}digdug.zip¤dd-shared.bin¤{crc:S}¤",
      "¤zipfile¤shared.bin¤{D}mspacman.zip¤ms-shared.bin¤{crc:S}¤", "¤deletefile¤shared.bin¤"}},
    {"ContentOfThreeGamesOnlyInAFourthGame",
     {{"D", true}},
     {{"D", "frogger.zip", {{"x.bin", "S"}}}},
     false,
     false,
     {"", "copy rom {D}frogger.zip - x.bin - {D}digdug.zip - dd-shared.bin",
      "copy rom {D}frogger.zip - x.bin - {D}mspacman.zip - ms-shared.bin",
      "copy rom {D}frogger.zip - x.bin - {D}galaxian.zip - shared.bin",
      "rom {D}frogger.zip - x.bin not used in this set (delete).", "",
      "File {D}frogger.zip not used. (delete)"},
     {"¤extractrom¤{D}frogger.zip¤x.bin¤", "¤zipfile¤x.bin¤{D}digdug.zip¤dd-shared.bin¤{crc:S}¤",
      "¤zipfile¤x.bin¤{D}mspacman.zip¤ms-shared.bin¤{crc:S}¤",
      "¤zipfile¤x.bin¤{D}galaxian.zip¤shared.bin¤{crc:S}¤",
      "¤deleterom¤{D}frogger.zip¤x.bin¤{crc:S}", "¤deletefile¤x.bin¤",
      "¤deletefile¤{D}frogger.zip¤"}},
    {"MemberInTheRightZipUnderAnotherName",
     {{"D", true}},
     {{"D", "pacman.zip", {{"PM1.ROM", "P1"}}}},
     false,
     false,
     {"", "rename rom {D}pacman.zip - pm1.rom - {D}pacman.zip - pm1.bin", ""},
     {"¤extractrom¤{D}pacman.zip¤pm1.rom¤", "¤zipfile¤pm1.rom¤{D}pacman.zip¤pm1.bin¤{crc:P1}¤",
      "¤deleterom¤{D}pacman.zip¤pm1.rom¤{crc:P1}¤", "¤deletefile¤pm1.rom¤"}},
    {"RenamedMemberAlsoNeededByALaterGameIsCopiedByItsOldName",
     {{"D", true}},
     {{"D", "alpha.zip", {{"wrong.bin", "T"}}}},
     false,
     false,
     {"", "rename rom {D}alpha.zip - wrong.bin - {D}alpha.zip - alpha.bin",
      "copy rom {D}alpha.zip - alpha.bin - {D}beta.zip - t.bin", ""},
     {"¤extractrom¤{D}alpha.zip¤wrong.bin¤", "¤zipfile¤wrong.bin¤{D}alpha.zip¤alpha.bin¤{crc:T}¤",
      "¤deleterom¤{D}alpha.zip¤wrong.bin¤{crc:T}¤", "¤zipfile¤wrong.bin¤{D}beta.zip¤t.bin¤{crc:T}¤",
      "¤deletefile¤wrong.bin¤"}},
    // The rom name is the text before the last blank of GamesUsingRom's key.
    {"RomNameWithABlank",
     {{"D", true}},
     {{"D", "wishes.zip", {{"wishes.bin", "W1"}}}},
     false,
     false,
     {"", "rename rom {D}wishes.zip - wishes.bin - {D}wishes.zip - three wishes.bin", ""},
     {"¤extractrom¤{D}wishes.zip¤wishes.bin¤",
      "¤zipfile¤wishes.bin¤{D}wishes.zip¤three wishes.bin¤{crc:W1}¤",
      "¤deleterom¤{D}wishes.zip¤wishes.bin¤{crc:W1}¤", "¤deletefile¤wishes.bin¤"}},
    // Two members under each other's names: one is renamed aside first.
    {"SwappedNamesAreUntangled",
     {{"D", true}},
     {{"D", "pacman.zip", {{"pm1.bin", "P2"}, {"pm2.bin", "P1"}}}},
     false,
     false,
     {"", "rename rom {D}pacman.zip - pm2.bin - {D}pacman.zip - pm2.bin.parked",
      "rename rom {D}pacman.zip - pm1.bin - {D}pacman.zip - pm2.bin",
      "rename rom {D}pacman.zip - pm2.bin.parked - {D}pacman.zip - pm1.bin", ""},
     {"¤extractrom¤{D}pacman.zip¤pm2.bin¤",
      "¤zipfile¤pm2.bin¤{D}pacman.zip¤pm2.bin.parked¤{crc:P1}¤",
      "¤deleterom¤{D}pacman.zip¤pm2.bin¤{crc:P1}¤", "¤deletefile¤pm2.bin¤",
      "¤extractrom¤{D}pacman.zip¤pm1.bin¤", "¤zipfile¤pm1.bin¤{D}pacman.zip¤pm2.bin¤{crc:P2}¤",
      "¤deleterom¤{D}pacman.zip¤pm1.bin¤{crc:P2}¤", "¤deletefile¤pm1.bin¤",
      "¤extractrom¤{D}pacman.zip¤pm2.bin.parked¤",
      "¤zipfile¤pm2.bin.parked¤{D}pacman.zip¤pm1.bin¤{crc:P1}¤",
      "¤deleterom¤{D}pacman.zip¤pm2.bin.parked¤{crc:P1}¤", "¤deletefile¤pm2.bin.parked¤"}},
    // A clone's rom named like the parent's, with other data, has no place in
    // the parent's archive: it stays in the clone's, which stays too.
    {"SameNameOtherDataStaysWhereItIs",
     {{"D", true}},
     {{"D", "conflict.zip", {{"c.bin", "C1"}}}, {"D", "conflictb.zip", {{"c.bin", "C2"}}}},
     true,
     true,
     {"", ""},
     {}},
    // The copy is never made over a member of that name with other data.
    {"UnknownDataUnderTheNameIsDeletedFirst",
     {{"D", true}},
     {{"D", "frogger.zip", {{"fr1.bin", "=not frogger"}}},
      {"D", "pacman.zip", {{"fr1.bin", "F1"}}}},
     false,
     true,
     {"", "rom {D}frogger.zip - fr1.bin unknown. (delete)",
      "copy rom {D}pacman.zip - fr1.bin - {D}frogger.zip - fr1.bin",
      "rom {D}pacman.zip - fr1.bin not used in this set (delete).", "",
      "File {D}pacman.zip not used. (delete)"},
     {"¤deleterom¤{D}frogger.zip¤fr1.bin¤{crc:=not frogger}", "¤extractrom¤{D}pacman.zip¤fr1.bin¤",
      "¤zipfile¤fr1.bin¤{D}frogger.zip¤fr1.bin¤{crc:F1}¤",
      "¤deleterom¤{D}pacman.zip¤fr1.bin¤{crc:F1}", "¤deletefile¤fr1.bin¤",
      "¤deletefile¤{D}pacman.zip¤"}},
    // An empty set archive is planned for deletion, then receives the rom
    // of a badly named archive that is planned for deletion too: only the
    // badly named one goes.
    {"AnArchiveIsDeletedOnlyWhenItsRomsAreElsewhere",
     {{"D", true}},
     {{"D", "pacman.zip", {}}, {"D", "foo.zip", {{"pm1.bin", "P1"}}}},
     true,
     false,
     {"", "copy rom {D}foo.zip - pm1.bin - {D}pacman.zip - pm1.bin", "",
      "File {D}foo.zip not used. (delete)"},
     {"¤extractrom¤{D}foo.zip¤pm1.bin¤", "¤zipfile¤pm1.bin¤{D}pacman.zip¤pm1.bin¤{crc:P1}¤",
      "¤deletefile¤pm1.bin¤", "¤deletefile¤{D}foo.zip¤"}},
};

struct AuditTable : zktest::RomWorld, testing::WithParamInterface<AuditCase> {
  AuditTable() : RomWorld("zk_audit_" + GetParam().Name) {}
};

// The model as text, archive by archive.
std::vector<std::string> ModelText(const TPathsList& paths) {
  std::vector<std::string> out;
  for (int d = 0; d < paths.Count(); ++d)
    for (auto file : paths.GetPath(d)->Files) {
      std::string line = file.Object->FullName() + ":";
      for (auto rom : file.Object->Roms) line += " " + rom.Object->Name + "=" + rom.Object->Crc;
      out.push_back(line);
    }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_P(AuditTable, PlansExactlyTheseLines) {
  const AuditCase& c = GetParam();
  zktest::AddGames(*games, kGames);
  for (const auto& [name, writable] : c.Dirs) RomDir(name, writable);
  for (const auto& [d, file, members] : c.Archives) {
    if (members.empty()) {
      zktest::WriteFile(dirs.at(d) + file, zktest::BuildZip({}));
      continue;
    }
    zktest::WriteArchive(dirs.at(d) + file, members);
  }
  paths->ScanRoms(*games, true);
  // The audit rebuilds the model from the caches.
  TPathsList fromCaches;
  for (const auto& [name, writable] : c.Dirs) fromCaches.AddPath(dirs.at(name));
  fromCaches.ScanRoms(*games, false);
  const std::vector<std::string> before = ModelText(fromCaches);
  paths->DeleteFiles = c.DeleteFiles;
  paths->DeleteRoms = c.DeleteRoms;
  TStrings fixOps, report;
  ASSERT_TRUE(paths->Audit(*games, fixOps, report));
  EXPECT_EQ(Lines(report), Expand(c.Report));
  EXPECT_EQ(Lines(fixOps), Expand(c.Ops));
  // The simulation is gone: the model describes the disk again.
  EXPECT_EQ(ModelText(*paths), before);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, AuditTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AuditCase>& param) {
                           return param.param.Name;
                         });

struct Audit : zktest::RomWorld {
  Audit() : RomWorld("zk_audit_plain") {}
};

TEST_F(Audit, WithoutAWritableDirectoryNothingIsPlannedAndAnErrorSaysWhy) {
  zktest::AddGames(*games, kGames);
  const std::string ro = RomDir("R", false);
  zktest::WriteArchive(ro + "foo.zip", {{"pm1.bin", "P1"}});
  paths->ScanRoms(*games, true);
  TStrings fixOps, report;
  fixOps.Add("stale");
  EXPECT_FALSE(paths->Audit(*games, fixOps, report));
  EXPECT_EQ(fixOps.Count(), 0);
  EXPECT_EQ(report.Count(), 0);
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "error: None of the rom directories can be written to: nothing can be "
                       "repaired."}));
  EXPECT_EQ(paths->AllFiles.Count(), 1);
}

TEST_F(Audit, ProgressGoesThroughBothPhases) {
  zktest::AddGames(*games, kGames);
  const std::string d = RomDir("D");
  zktest::WriteArchive(d + "pacmanf.zip", {{"pm1.bin", "P1"}});
  paths->ScanRoms(*games, true);
  std::vector<std::string> statuses;
  std::vector<int> progress;
  paths->OnStatus = [&](const std::string& text) { statuses.push_back(text); };
  paths->OnProgress = [&](int percent) { progress.push_back(percent); };
  TStrings fixOps, report;
  ASSERT_TRUE(paths->Audit(*games, fixOps, report));
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(statuses[0], "Checking filenames ...");
  EXPECT_EQ(statuses[1], "Checking romsnames ...");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
}

}  // namespace
}  // namespace zk

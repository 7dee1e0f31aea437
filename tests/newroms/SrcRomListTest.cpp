// The intake of dropped archives: tables of small drops with the report
// lines and the entries they give.
#include "newroms/SrcRomList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "GamesInDirs.h"
#include "SmallGames.h"
#include "util/TextUtils.h"

namespace zk {
namespace {

using zktest::FixtureMember;
using zktest::Rom;

struct Archive {
  std::string File;
  // For these archives the test writes plain text instead of a zip.
  std::vector<FixtureMember> Members;  // none: the bytes are no archive
};

struct IntakeCase {
  const char* Name;
  std::vector<Archive> Archives;
  // Each call of ReadZipFiles with its list of archive names (a name not
  // written above is a missing file).
  std::vector<std::vector<std::string>> Calls;
  // "@" stands for the drop directory.
  std::vector<std::string> Report;
  // label (or crc) name status archive
  std::vector<std::string> Entries;
  // Texts expected through the ShowErrorBox and ShowMessageBox hooks; none by default.
  std::vector<std::string> Boxes = {};
};

// Every label the fixture games use. It maps each entry's CRC back to a readable label; an unknown
// CRC would map to "".
const std::vector<std::string> kAll = {"A1", "A2", "AB2", "B1", "B2", "G1", "S", "E1", "W", "P"};

// A known rom gives one line per set that uses it, with "renamed" added when the set calls it by
// another name. Failures start with "****", and a blank line closes each archive that was read.
// The entry's status follows the last set: shared.bin is named as such in Gamma Three but renamed
// in Delta Four, so its status is 1, while other.bin, named so in Delta Four, gets 2.
const IntakeCase kCases[] = {
    {"KnownUnknownAndEmptyInThatOrder",
     {{"one.zip", {Rom("a1.bin", "A1"), Rom("mystery.bin", "X"), FixtureMember("empty.bin", "")}}},
     {{"one.zip"}},
     {"File @one.zip:", "     a1.bin: used in Alpha One",
      "     a1.bin: used in Alpha One (bootleg)", "**** mystery.bin: Unknown rom file",
      "**** empty.bin: Size = 0", ""},
     {"A1 a1.bin 2 one.zip"}},
    {"TheSameRomInTwoArchivesIsListedOnceFromTheFirst",
     {{"one.zip", {Rom("a1.bin", "A1")}}, {"two.zip", {Rom("A1.BIN", "A1"), Rom("b1.bin", "B1")}}},
     {{"one.zip", "two.zip"}},
     {"File @one.zip:", "     a1.bin: used in Alpha One",
      "     a1.bin: used in Alpha One (bootleg)", "",
      "File @two.zip:", "     b1.bin: used in Beta Two", ""},
     {"A1 a1.bin 2 one.zip", "B1 b1.bin 2 two.zip"}},
    {"ARomOfTwoSetsUnderTwoNamesTakesTheVerdictOfTheLastSet",
     {{"one.zip", {Rom("shared.bin", "S")}},
      {"two.zip", {Rom("other.bin", "S"), Rom("a2.bin", "A2")}}},
     {{"one.zip"}, {"two.zip"}},
     {"File @one.zip:", "     shared.bin: used in Gamma Three",
      "     shared.bin: used in Delta Four renamed other.bin", "",
      "File @two.zip:", "     a2.bin: used in Alpha One",
      "     a2.bin: used in Alpha One (bootleg) renamed b1x.bin", ""},
     {"S shared.bin 1 one.zip", "A2 a2.bin 1 two.zip"}},
    {"ARomWithoutDumpIsKnownByItsName",
     {{"one.zip", {Rom("PAL.BIN", "P"), Rom("other.bin", "S")}}},
     {{"one.zip"}},
     {"File @one.zip:", "     other.bin: used in Gamma Three renamed shared.bin",
      "     other.bin: used in Delta Four", ""},
     {"P PAL.BIN 2 one.zip", "S other.bin 2 one.zip"}},
    {"AMemberInAFolderIsKnownByItsBareName",
     {{"one.zip", {Rom("Sub/Dir/A1.BIN", "A1"), Rom("x\\three wishes.bin", "W")}}},
     {{"one.zip"}},
     {"File @one.zip:", "     a1.bin: used in Alpha One",
      "     a1.bin: used in Alpha One (bootleg)", "     three wishes.bin: used in Zeta Six", ""},
     {"A1 A1.BIN 2 one.zip", "W three wishes.bin 2 one.zip"}},
    {"AnUnreadableArchiveDoesNotRejectTheNext",
     {{"bad.zip", {}}, {"one.zip", {Rom("b1.bin", "B1")}}},
     {{"bad.zip", "gone.zip", "one.zip"}},
     {"File @bad.zip:", "**** bad.zip: This archive is not a valid Zip archive",
      "File @gone.zip not found", "File @one.zip:", "     b1.bin: used in Beta Two", ""},
     {"B1 b1.bin 2 one.zip"},
     {"File \"bad.zip\": This archive is not a valid Zip archive"}},
    {"DroppingAnArchiveAgainRepeatsItsLinesButNotItsRoms",
     {{"one.zip", {Rom("a1.bin", "A1"), Rom("mystery.bin", "X"), FixtureMember("empty.bin", "")}}},
     {{"one.zip"}, {"one.zip", "one.zip"}},
     {"File @one.zip:", "     a1.bin: used in Alpha One",
      "     a1.bin: used in Alpha One (bootleg)", "**** mystery.bin: Unknown rom file",
      "**** empty.bin: Size = 0", "", "File @one.zip:", "**** mystery.bin: Unknown rom file",
      "**** empty.bin: Size = 0", "", "File @one.zip:", "**** mystery.bin: Unknown rom file",
      "**** empty.bin: Size = 0", ""},
     {"A1 a1.bin 2 one.zip"}},
    {"NoArchivesGiveNoLines", {}, {{}}, {}, {}},
};

struct Intake : zktest::GamesInDirs, testing::WithParamInterface<IntakeCase> {
  // Each case gets its own directory, named after it, so that no case sees another's files.
  Intake() : GamesInDirs(std::string("zk_intake_") + GetParam().Name) {}
  std::vector<std::string> boxes;
  void SetUp() override {
    GamesInDirs::SetUp();
    zktest::FillSmallGames(*games);
    // The hooks are static and capture this, so TearDown resets them; otherwise a later test would
    // call into a destroyed fixture.
    TSrcRomList::ShowErrorBox = [this](const std::string& text) { boxes.push_back(text); };
    TZipMaster::ShowMessageBox = [this](const std::string& text) { boxes.push_back(text); };
  }
  void TearDown() override {
    TSrcRomList::ShowErrorBox = nullptr;
    TZipMaster::ShowMessageBox = nullptr;
    GamesInDirs::TearDown();
  }
};

TEST_P(Intake, ReportAndEntries) {
  const IntakeCase& c = GetParam();
  const std::string drops = dir + "drops/";
  std::filesystem::create_directories(drops);
  for (const Archive& a : c.Archives) {
    // With no members, the file holds bytes that cannot be read as an archive.
    if (a.Members.empty())
      zktest::WriteFile(drops + a.File, "this is no zip archive");
    else
      zktest::WriteArchive(drops + a.File, a.Members);
  }
  std::vector<std::string> statuses;
  std::vector<int> progress;
  games->OnStatus = [&](const std::string& text) { statuses.push_back(text); };
  games->OnProgress = [&](int percent) { progress.push_back(percent); };
  TSrcRomList list;
  for (const auto& call : c.Calls) {
    TStrings files;
    // Names that were never written above stand for missing files, like gone.zip.
    for (const std::string& file : call) files.Add(drops + file);
    list.ReadZipFiles(files, *games);
    // A bad or missing archive must leave no error code behind on the shared ZipMaster.
    EXPECT_EQ(games->ZipMaster->ErrCode, 0);
  }
  std::vector<std::string> report;
  for (int i = 0; i < list.Report->Count(); ++i) report.push_back(list.Report->Strings(i));
  std::vector<std::string> expected;
  for (std::string line : c.Report) {
    // Each expected line holds at most one "@", which is replaced by the full drop path.
    if (const size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, drops);
    expected.push_back(line);
  }
  EXPECT_EQ(report, expected);

  std::map<std::string, std::string> labels;
  for (const std::string& label : kAll) labels[zktest::LabelCrc(label)] = label;
  std::vector<std::string> entries;
  // Entries come in list order, each filed under its own CRC and linked to a database rom.
  for (auto item : list) {
    const TSrcRom* src = item.Object;
    EXPECT_EQ(item.Key, src->Crc);
    EXPECT_NE(src->Rom, nullptr);
    // ExtractName strips the drop path so the entry names only the archive file.
    entries.push_back(labels[src->Crc] + " " + src->Name + " " + std::to_string(src->Status) + " " +
                      ExtractName(src->ZipFile));
  }
  EXPECT_EQ(entries, c.Entries);
  EXPECT_EQ(boxes, c.Boxes);

  // One status for the reading, one per archive; progress per archive.
  size_t archives = 0;
  for (const auto& call : c.Calls) archives += call.size();
  // For example, AnUnreadableArchiveDoesNotRejectTheNext has 1 call and 3 archives, which gives 4
  // statuses and 3 progress values. The missing gone.zip counts as an archive too.
  // NoArchivesGiveNoLines gives one status and no progress.
  EXPECT_EQ(statuses.size(), c.Calls.size() + archives);
  EXPECT_EQ(statuses.front(), "Reading zip files ...");
  EXPECT_EQ(progress.size(), archives);
}

INSTANTIATE_TEST_SUITE_P(Drops, Intake, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.Name); });

struct SrcRoms : zktest::GamesInDirs {
  SrcRoms() : GamesInDirs("zk_src_roms") {}
};

TEST_F(SrcRoms, ProgressAndStatusPerArchiveAndClearKeepsTheReport) {
  zktest::FillSmallGames(*games);
  zktest::WriteArchive(dir + "one.zip", {Rom("a1.bin", "A1")});
  zktest::WriteArchive(dir + "two.zip", {Rom("b1.bin", "B1")});
  std::vector<std::string> statuses;
  std::vector<int> progress;
  games->OnStatus = [&](const std::string& text) { statuses.push_back(text); };
  games->OnProgress = [&](int percent) { progress.push_back(percent); };
  TSrcRomList list;
  TStrings files;
  files.Add(dir + "one.zip");
  // files is not cleared, so the second call reads one.zip again along with two.zip.
  list.ReadZipFiles(files, *games);
  files.Add(dir + "two.zip");
  list.ReadZipFiles(files, *games);
  EXPECT_EQ(statuses, (std::vector<std::string>{"Reading zip files ...", "Loading one.zip ...",
                                                "Reading zip files ...", "Loading one.zip ...",
                                                "Loading two.zip ..."}));
  // These match ReportProgress for index i of total n − 1. A single archive is 0 of 0, which gives
  // 100; two archives are 0 of 1 and 1 of 1, which give 0 and 100.
  EXPECT_EQ(progress, (std::vector<int>{100, 0, 100}));  // a single archive counts as done
  // Reading one.zip a second time does not add a1.bin again, so only a1.bin and b1.bin are listed.
  EXPECT_EQ(list.Count(), 2);
  const int lines = list.Report->Count();
  // Clear empties the entries but keeps the report lines.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Report->Count(), lines);
}

}  // namespace
}  // namespace zk

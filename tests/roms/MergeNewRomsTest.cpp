// The merge of new roms: tables of small collections and drops with the
// archives, caches and messages they give; each case runs writing every
// addition at once and writing them in one batch, and ends with a forced
// rescan that must find what the merge recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "GamesInDirs.h"
#include "SmallGames.h"
#include "roms/ArchiveStamps.h"
#include "roms/ChangingDirs.h"
#include "roms/PathsList.h"
#include "util/Errors.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"
#include "zip/ZipDirEntry.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using zktest::FixtureMember;
using zktest::Rom;

// An archive of the case; no members: bytes that are no archive.
struct CaseZip {
  // Relative to the fixture's directory; the setup step writes each entry either as a real archive
  // of its members or, if it has none, as plain text that no Zip reader accepts.
  std::string Path;  // under the test directory: "roms/alpha.zip", "drops/one.zip"
  std::vector<FixtureMember> Members;
};

using Lines = std::vector<std::string>;

// One row of the table. After lists only archives the merge must create or change, and any other
// file in a rom directory must keep its bytes. Caches is compared as a set after a forced rescan,
// so the order of its lines in the table does not matter.
struct MergeCase {
  const char* Name;
  Lines Dirs;  // rom directories in order; a trailing "!" makes one read-only
  std::vector<CaseZip> Before;
  // Written before the first scan in the format CacheLines reads back, with labels turned into
  // CRCs by Unlabelled.
  std::map<std::string, Lines> CachesBefore;  // dir -> member lines, "|" for 0xA4
  Lines Zips;                                 // what Merge hands over
  std::map<std::string, Lines> After;         // archive -> "member=label"
  std::map<std::string, Lines> Caches;        // dir -> member lines afterwards
  // Every message box text the merge shows, in order, each prefixed with "error: " or "warning: "
  // by the fixture; it defaults to empty, so most rows expect no box at all.
  Lines Boxes = {};
};

// GoogleTest calls this to print a failing parameter, so the case shows by its name instead of as
// raw bytes.
void PrintTo(const MergeCase& c, std::ostream* os) {
  *os << c.Name;
}

// A member whose data does not match the CRC its headers give (the CRC of
// the database's rom T).
FixtureMember Damaged(const std::string& name) {
  // Labelled "T", so the header CRC is the one LabelCrc("T") gives, which is the CRC of the rom
  // t.bin of theta set up in SetUp; WrongCrc is what makes the stored data disagree with that
  // header.
  FixtureMember member = Rom(name, "T");
  member.WrongCrc = true;
  return member;
}

const MergeCase kCases[] = {
    {"TheParentsNameWins",
     {"roms"},
     {{"roms/alpha.zip", {Rom("a1.bin", "A1")}}, {"drops/one.zip", {Rom("b1x.bin", "A2")}}},
     {},
     {"drops/one.zip"},
     {{"roms/alpha.zip", {"a1.bin=A1", "a2.bin=A2"}}},
     {{"roms", {"|alpha.zip|a2.bin|A2|", "|alpha.zip|a1.bin|A1|"}}}},
    {"ARomOfTwoGamesGoesToEachUnderItsName",
     {"roms"},
     {{"roms/alpha.zip", {Rom("a1.bin", "A1")}}, {"drops/one.zip", {Rom("shared.bin", "S")}}},
     {},
     {"drops/one.zip"},
     {{"roms/delta.zip", {"other.bin=S"}}, {"roms/gamma.zip", {"shared.bin=S"}}},
     {{"roms", {"|alpha.zip|a1.bin|A1|", "|delta.zip|other.bin|S|", "|gamma.zip|shared.bin|S|"}}}},
    {"AClonesOwnRomGoesIntoItsParentsArchive",
     {"roms"},
     {{"roms/alpha.zip", {Rom("a1.bin", "A1")}}, {"drops/one.zip", {Rom("X.BIN", "AB2")}}},
     {},
     {"drops/one.zip"},
     {{"roms/alpha.zip", {"a1.bin=A1", "ab2.bin=AB2"}}},
     {{"roms", {"|alpha.zip|ab2.bin|AB2|", "|alpha.zip|a1.bin|A1|"}}}},
    {"ANewArchiveGoesToTheFirstWritableDirectoryWithANewCache",
     {"cd!", "w1", "w2"},
     {{"cd/beta.zip", {Rom("b1.bin", "B1")}},
      {"w2/gamma.zip", {Rom("g1.bin", "G1")}},
      {"drops/one.zip", {Rom("b2.bin", "B2")}}},
     {},
     {"drops/one.zip"},
     {{"w1/beta.zip", {"b2.bin=B2"}}},
     {{"w1", {"|beta.zip|b2.bin|B2|"}}}},
    {"AnArchiveOfALaterWritableDirectoryGetsItsLineBeforeItsFirst",
     {"w1", "w2"},
     {{"w1/beta.zip", {Rom("b1.bin", "B1")}},
      {"w2/alpha.zip", {Rom("a1.bin", "A1")}},
      {"w2/gamma.zip", {Rom("g1.bin", "G1"), Rom("b2.bin", "B2")}},
      {"w2/epsilon.zip", {Rom("e1.bin", "E1")}},
      {"drops/one.zip", {Rom("shared.bin", "S")}}},
     {{"w2",
       {"|alpha.zip|a1.bin|A1|", "|gamma.zip|g1.bin|G1|", "|gamma.zip|b2.bin|B2|",
        "|epsilon.zip|e1.bin|E1|"}}},
     {"drops/one.zip"},
     {{"w1/delta.zip", {"other.bin=S"}},
      {"w2/gamma.zip", {"g1.bin=G1", "b2.bin=B2", "shared.bin=S"}}},
     {{"w1", {"|beta.zip|b1.bin|B1|", "|delta.zip|other.bin|S|"}},
      {"w2",
       {"|alpha.zip|a1.bin|A1|", "|gamma.zip|shared.bin|S|", "|gamma.zip|g1.bin|G1|",
        "|gamma.zip|b2.bin|B2|", "|epsilon.zip|e1.bin|E1|"}}}},
    {"ARomWithoutDumpTakesTheMembersCrc",
     {"roms"},
     {{"drops/one.zip", {Rom("PAL.BIN", "P")}}},
     {},
     {"drops/one.zip"},
     {{"roms/epsilon.zip", {"pal.bin=P"}}},
     {{"roms", {"|epsilon.zip|pal.bin|P|"}}}},
    {"NothingMissingWritesNothing",
     {"roms"},
     {{"roms/alpha.zip", {Rom("a1.bin", "A1")}}, {"drops/one.zip", {Rom("a1.bin", "A1")}}},
     {},
     {"drops/one.zip"},
     {},
     {}},
    {"AVanishedArchiveEndsTheMerge",
     {"roms"},
     {{"drops/one.zip", {Rom("b1.bin", "B1")}}, {"drops/two.zip", {Rom("g1.bin", "G1")}}},
     {},
     {"drops/one.zip", "drops/gone.zip", "drops/two.zip"},
     {{"roms/beta.zip", {"b1.bin=B1"}}},
     {{"roms", {"|beta.zip|b1.bin|B1|"}}}},
    {"MembersInFoldersAndNamesWithBlanks",
     {"roms"},
     {{"drops/one.zip", {Rom("Sub/THREE WISHES.BIN", "W"), Rom("deep\\dir\\x.bin", "A2")}}},
     {},
     {"drops/one.zip"},
     {{"roms/alpha.zip", {"a2.bin=A2"}}, {"roms/zeta.zip", {"three wishes.bin=W"}}},
     {{"roms", {"|zeta.zip|three wishes.bin|W|", "|alpha.zip|a2.bin|A2|"}}}},
    {"AnUnreadableArchiveDoesNotRejectTheNext",
     {"roms"},
     {{"drops/bad.zip", {}}, {"drops/one.zip", {Rom("b1.bin", "B1")}}},
     {},
     {"drops/bad.zip", "drops/one.zip"},
     {{"roms/beta.zip", {"b1.bin=B1"}}},
     {{"roms", {"|beta.zip|b1.bin|B1|"}}},
     {"error: File \"bad.zip\": This archive is not a valid Zip archive"}},
    // Without clearing after the counting pass, the error of bad.zip would
    // reject one.zip.
    {"AnErrorOfTheCountingPassDoesNotRejectTheFirstArchive",
     {"roms"},
     {{"drops/one.zip", {Rom("b1.bin", "B1")}}, {"drops/bad.zip", {}}},
     {},
     {"drops/one.zip", "drops/bad.zip"},
     {{"roms/beta.zip", {"b1.bin=B1"}}},
     {{"roms", {"|beta.zip|b1.bin|B1|"}}},
     {"error: File \"bad.zip\": This archive is not a valid Zip archive"}},
    {"AMemberThatCannotBeExtractedIsSkipped",
     {"roms"},
     {{"drops/one.zip", {Damaged("t.bin"), Rom("b2.bin", "B2")}}},
     {},
     {"drops/one.zip"},
     {{"roms/beta.zip", {"b2.bin=B2"}}},
     {{"roms", {"|beta.zip|b2.bin|B2|"}}},
     {"warning: File one.zip: Zip problem... not copied."}},
    {"AnArchiveThatCannotBeWrittenIsSkippedAndTheOthersServed",
     {"roms"},
     {{"roms/gamma.zip", {}}, {"drops/one.zip", {Rom("shared.bin", "S")}}},
     {},
     {"drops/one.zip"},
     {{"roms/delta.zip", {"other.bin=S"}}},
     {{"roms", {"|delta.zip|other.bin|S|"}}},
     {"warning: File shared.bin: Zip problem... not copied."}},
    // eta.bin has a dump, and a clone lists it without one: a member of its
    // CRC under another name has no game to go to.
    {"ARomWithoutAGameToGoToIsSkipped",
     {"roms"},
     {{"drops/one.zip", {Rom("renamed.bin", "E9")}}},
     {},
     {"drops/one.zip"},
     {},
     {}},
    // The archive's a2.bin is some other file: it stays, the rom is not
    // copied over it.
    {"AMemberOfTheSameNameIsNeverReplaced",
     {"roms"},
     {{"roms/alpha.zip", {Rom("a1.bin", "A1"), Rom("a2.bin", "Q")}},
      {"drops/one.zip", {Rom("a2.bin", "A2"), Rom("b1.bin", "B1")}}},
     {},
     {"drops/one.zip"},
     {{"roms/beta.zip", {"b1.bin=B1"}}},
     {{"roms", {"|alpha.zip|a1.bin|A1|", "|alpha.zip|a2.bin|Q|", "|beta.zip|b1.bin|B1|"}}},
     {"warning: 1 new rom was not copied: its archive already holds another file of that name "
      "(alpha.zip: a2.bin)."}},
    // iota and its clone list different roms as prg.bin; the archive can
    // hold one.
    {"AParentAndItsCloneCannotBothHaveTheirRomUnderOneName",
     {"roms"},
     {{"drops/one.zip", {Rom("prg.bin", "I1"), Rom("clone.bin", "I2"), Rom("x", "I3")}},
      {"drops/two.zip", {Rom("y", "I4"), Rom("a2.bin", "A2")}}},
     {},
     {"drops/one.zip", "drops/two.zip"},
     {{"roms/iota.zip", {"prg.bin=I1", "sub.bin=I3"}}, {"roms/alpha.zip", {"a2.bin=A2"}}},
     {{"roms", {"|iota.zip|sub.bin|I3|", "|iota.zip|prg.bin|I1|", "|alpha.zip|a2.bin|A2|"}}},
     {"warning: 2 new roms were not copied: their archives already hold other files of those "
      "names (iota.zip: prg.bin, iota.zip: sub.bin)."}},
    {"AnArchiveKeepsItsSpellingOnDisk",
     {"roms"},
     {{"roms/Alpha.zip", {Rom("a1.bin", "A1")}}, {"drops/one.zip", {Rom("a2.bin", "A2")}}},
     {},
     {"drops/one.zip"},
     {{"roms/Alpha.zip", {"a1.bin=A1", "a2.bin=A2"}}},
     {{"roms", {"|Alpha.zip|a2.bin|A2|", "|Alpha.zip|a1.bin|A1|"}}}},
    {"ARomMetTwiceIsMergedOnce",
     {"roms"},
     {{"drops/one.zip", {Rom("a2.bin", "A2")}}, {"drops/two.zip", {Rom("copy.bin", "A2")}}},
     {},
     {"drops/one.zip", "drops/two.zip"},
     {{"roms/alpha.zip", {"a2.bin=A2"}}},
     {{"roms", {"|alpha.zip|a2.bin|A2|"}}}},
};

// Every label whose CRC Labelled must turn back into a name. "T" is left out because its CRC is
// not zktest::LabelCrc("T").
const Lines kLabels = {"A1", "A2", "AB2", "B1", "B2", "G1", "S",  "E1",
                       "W",  "P",  "E9",  "Q",  "I1", "I2", "I3", "I4"};

// The database's CRC for a label ("T": the damaged member's header CRC).
std::string LabelCrc(const std::string& label) {
  // The CRC of T's data with every bit inverted, so it can never equal the real CRC of that data.
  if (label == "T") return CrcToText(zktest::Crc32Of(zktest::LabelData("T")) ^ 0xFFFFFFFFu);
  return zktest::LabelCrc(label);
}

// Shared by the table-driven test and the step tests. It adds the eta, iota and theta games on top
// of the small database, routes every dialog into boxes, and decides writability through readOnly
// instead of file permissions.
struct MergeFixture : zktest::GamesInDirs {
  explicit MergeFixture(const std::string& name) : GamesInDirs(name) {}
  // The rom directory list under test; ModelMembers reads its archives back as the model.
  TPathsList paths;
  // Directory paths with their trailing slash, matching the strings passed to AddPath and so the
  // argument WriteProbe receives.
  std::set<std::string> readOnly;
  Lines boxes;
  // Filled once in SetUp from kLabels plus "T"; Labelled and Unlabelled both walk it.
  std::map<std::string, std::string> labels;  // crc -> label

  void SetUp() override {
    GamesInDirs::SetUp();
    zktest::FillSmallGames(*games);
    TGame* eta = games->FindOrAddGame("eta", "Eta Seven");
    // eta.bin has a dump (E9) in eta, while the clone etab lists the same name without one;
    // ARomWithoutAGameToGoToIsSkipped relies on this.
    eta->AddClone("eta", "Eta Seven")->AddRom(*games, LabelCrc("E9"), "eta.bin");
    eta->AddClone("etab", "Eta Seven (clone)")->AddRom(*games, kNoDumpCrc, "eta.bin");
    TGame* iota = games->FindOrAddGame("iota", "Iota Nine");
    // iota and iotab both list prg.bin and sub.bin with different CRCs, so their shared archive
    // can hold only one rom per name; AParentAndItsCloneCannotBothHaveTheirRomUnderOneName relies
    // on this.
    iota->AddClone("iota", "Iota Nine")->AddRom(*games, LabelCrc("I1"), "prg.bin");
    iota->AddClone("iota", "Iota Nine")->AddRom(*games, LabelCrc("I3"), "sub.bin");
    iota->AddClone("iotab", "Iota Nine (set 2)")->AddRom(*games, LabelCrc("I2"), "prg.bin");
    iota->AddClone("iotab", "")->AddRom(*games, LabelCrc("I4"), "sub.bin");
    // theta's rom has the damaged member's header CRC, so that member is a candidate for the merge
    // and then fails when it is extracted.
    games->FindOrAddGame("theta", "Theta Eight")
        ->AddClone("theta", "Theta Eight")
        ->AddRom(*games, LabelCrc("T"), "t.bin");
    for (const std::string& label : kLabels) labels[LabelCrc(label)] = label;
    labels[LabelCrc("T")] = "T";
    // A directory counts as writable only if it exists and is not in readOnly; "cd!" entries are
    // therefore refused even though the test can write them.
    TPathsList::WriteProbe = [this](const std::string& d) {
      return fs::is_directory(d) && !readOnly.count(d);
    };
    // record(kind) returns a callback that stores each text with its prefix. ZipMaster's box is
    // filed as an error, which is where the "not a valid Zip archive" lines of the table come
    // from.
    auto record = [this](const char* kind) {
      return [this, kind](const std::string& text) { boxes.push_back(kind + text); };
    };
    TPathsList::ShowErrorBox = record("error: ");
    TPathsList::ShowWarningBox = record("warning: ");
    TZipMaster::ShowMessageBox = record("error: ");
  }
  // These hooks and the batch size are static, so they are reset here to keep them from leaking
  // into the next test. The reset value is 512 << 20, which is 536870912 bytes.
  void TearDown() override {
    TPathsList::WriteProbe = nullptr;
    TPathsList::ShowErrorBox = nullptr;
    TPathsList::ShowWarningBox = nullptr;
    TZipMaster::ShowMessageBox = nullptr;
    TPathsList::MergeBatchBytes = std::uint64_t{512} << 20;
    GamesInDirs::TearDown();
  }

  // Turns a cache line or member text into the table's form: each 0xA4 byte becomes '|', and every
  // occurrence of a known CRC becomes its label.
  std::string Labelled(std::string text) const {
    for (char& c : text)
      if (c == '\xA4') c = '|';
    for (const auto& [crc, label] : labels)
      for (size_t at; (at = text.find(crc)) != std::string::npos;)
        text.replace(at, crc.size(), label);
    return text;
  }
  // The inverse of Labelled for lines of the table. Only the first field that is exactly a label
  // between two 0xA4 separators is replaced, which is enough because each cache line holds one
  // CRC.
  std::string Unlabelled(std::string text) const {
    for (char& c : text)
      if (c == '|') c = '\xA4';
    for (const auto& [crc, label] : labels) {
      const std::string mark = "\xA4" + label + "\xA4";
      if (const size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), "\xA4" + crc + "\xA4");
    }
    return text;
  }
  // The member lines of a directory's cache (its two header lines checked).
  Lines CacheLines(const std::string& dirName) const {
    // When no cache exists, the marker "(none)" is returned so that a missing cache cannot pass as
    // an empty one.
    const std::string path = dir + dirName + "/zelkovane.dat";
    if (!fs::exists(path)) return {"(none)"};
    const std::string bytes = ReadWholeFile(path);
    const auto lines = SplitLines(bytes);
    EXPECT_GE(lines.size(), 2u);
    // The first header line is the cache version and the second is the directory path with its
    // trailing slash; the merge and a rescan must both write these.
    EXPECT_EQ(lines[0], "1.20");
    EXPECT_EQ(lines[1], dir + dirName + "/");
    Lines out;
    for (size_t i = 2; i < lines.size(); ++i) out.push_back(Labelled(std::string(lines[i])));
    return out;
  }
  Lines Members(const std::string& path) const {
    Lines out;
    for (const std::string& m : zktest::ArchiveMembers(path)) out.push_back(Labelled(m));
    return out;
  }
  // Every member of the model as "dir/archive: member=crc", sorted.
  Lines ModelMembers() const {
    Lines out;
    for (int d = 0; d < paths.Count(); ++d)
      for (auto file : paths.GetPath(d)->Files)
        for (auto member : file.Object->Roms)
          out.push_back(file.Object->FullName() + ": " + member.Object->Name + "=" +
                        member.Object->Crc);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Every rom of the database with its status.
  Lines Availability() const {
    Lines out;
    for (auto clone : games->Clones)
      for (auto rom : clone.Object->Roms)
        out.push_back(clone.Key + "/" + rom.Key + "=" + std::to_string(rom.Object->Status) + " " +
                      rom.Object->Crc);
    return out;
  }
  // The work directory holds the merge's temporary files; every test expects it to be empty
  // afterwards.
  Lines WorkEntries() const {
    Lines out;
    for (const auto& e : fs::directory_iterator(games->WorkDir))
      out.push_back(e.path().filename().string());
    return out;
  }
};

struct Merge : MergeFixture, testing::WithParamInterface<std::tuple<MergeCase, bool>> {
  // A separate directory for each case and mode, so the batched and one-by-one runs of one row
  // never see each other's files.
  Merge()
      : MergeFixture(std::string("zk_merge_") + std::get<0>(GetParam()).Name +
                     (std::get<1>(GetParam()) ? "_batched" : "_one_by_one")) {}
};

TEST_P(Merge, ArchivesCachesAndMessages) {
  const MergeCase& c = std::get<0>(GetParam());
  // The batched run keeps the default limit restored in TearDown, which these small archives stay
  // far below.
  if (!std::get<1>(GetParam())) TPathsList::MergeBatchBytes = 1;  // every member written at once
  fs::create_directories(dir + "drops");
  for (std::string name : c.Dirs) {
    const bool writable = name.back() != '!';
    if (!writable) name.pop_back();
    fs::create_directories(dir + name);
    // With the trailing slash added, this entry matches exactly what WriteProbe is asked about.
    if (!writable) readOnly.insert(dir + name + "/");
    paths.AddPath(dir + name + "/");
  }
  for (const CaseZip& zip : c.Before) {
    // A member-less entry becomes an unreadable archive. In a drop it yields the "not a valid Zip
    // archive" box, and in a rom directory, as with roms/gamma.zip, it is an archive the merge
    // cannot write.
    if (zip.Members.empty())
      zktest::WriteFile(dir + zip.Path, "this is no zip archive");
    else
      zktest::WriteArchive(dir + zip.Path, zip.Members);
  }
  for (const auto& [name, lines] : c.CachesBefore) {
    // CRLF lines with the same two header lines CacheLines checks.
    std::string bytes = "1.20\r\n" + dir + name + "/\r\n";
    for (const std::string& line : lines) bytes += Unlabelled(line) + "\r\n";
    zktest::WriteFile(dir + name + "/zelkovane.dat", bytes);
  }
  // A normal start: a non-forced scan, then an analysis so the database knows which roms are
  // already found. Boxes from this setup are cleared, so only the merge's messages are compared.
  paths.ScanRoms(*games, false);
  games->AnalyseRoms(paths.ZipRomsByCrc);
  boxes.clear();

  // Every file's bytes before the merge, so that any file the row does not list as changed, such
  // as an archive in a read-only directory, can be proved untouched.
  std::map<std::string, std::string> before;  // every file of the rom directories
  for (const std::string& d : c.Dirs)
    for (const auto& e :
         fs::directory_iterator(dir + (d.back() == '!' ? d.substr(0, d.size() - 1) : d)))
      before[e.path().string()] = zktest::ReadFile(e.path().string());

  TStrings zips;
  for (const std::string& zip : c.Zips) zips.Add(dir + zip);
  paths.MergeNewRoms(*games, zips);
  // The statuses must be current before Availability is captured for the comparison with the
  // rescan.
  games->ComputeSetStatus();

  EXPECT_EQ(boxes, c.Boxes);
  EXPECT_EQ(WorkEntries(), Lines{});
  for (const std::string& d : c.Dirs) {
    const std::string name = d.back() == '!' ? d.substr(0, d.size() - 1) : d;
    for (const auto& e : fs::directory_iterator(dir + name)) {
      const std::string path = e.path().string();
      const std::string relative = name + "/" + e.path().filename().string();
      // Each file on disk falls in one case: an expected archive has its members compared, and an
      // expected cache is checked after the rescan. A file that existed before must be
      // byte-identical, and any other file is an unexpected write.
      if (c.After.count(relative))
        EXPECT_EQ(Members(path), c.After.at(relative)) << relative;
      else if (e.path().filename() == "zelkovane.dat" && c.Caches.count(name))
        continue;  // below
      else if (before.count(path))
        EXPECT_EQ(zktest::ReadFile(path), before[path]) << relative << " changed";
      else
        ADD_FAILURE() << relative << " was written";
    }
  }
  // The loop above only visits files that exist, so this catches an expected archive that was
  // never created.
  for (const auto& [archive, members] : c.After) EXPECT_TRUE(fs::exists(dir + archive)) << archive;

  // The caches, the model and the statuses the merge left are what a forced
  // scan finds.
  const Lines merged = ModelMembers();
  const Lines available = Availability();
  std::map<std::string, std::set<std::string>> caches;
  // Sets, because the line order of a cache is not part of the contract.
  for (const auto& [name, lines] : c.Caches) caches[name] = {lines.begin(), lines.end()};
  // Clearing and forcing the scan rebuilds the model from the archives themselves rather than from
  // the caches. Equal results show that what the merge held in memory matches the disk.
  paths.ClearAll(true);
  paths.ScanRoms(*games, true);
  games->AnalyseRoms(paths.ZipRomsByCrc);
  EXPECT_EQ(ModelMembers(), merged);
  EXPECT_EQ(Availability(), available);
  for (const auto& [name, lines] : caches) {
    const Lines rescanned = CacheLines(name);
    EXPECT_EQ(std::set<std::string>(rescanned.begin(), rescanned.end()), lines) << name;
  }
}

// Each row runs twice, with false giving one-by-one and true giving batched; the name lambda makes
// both runs readable in the output.
INSTANTIATE_TEST_SUITE_P(Cases, Merge, testing::Combine(testing::ValuesIn(kCases), testing::Bool()),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).Name) +
                                  (std::get<1>(test.param) ? "_Batched" : "_OneByOne");
                         });

}  // namespace
}  // namespace zk

namespace zk {
namespace {

// Scenario tests on the same fixture; each names its directory after the running test.
struct MergeSteps : MergeFixture {
  MergeSteps()
      : MergeFixture(std::string("zk_merge_") +
                     testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  // Uses the same "!" convention for read-only directories as the table-driven test.
  void Collection(const Lines& dirNames) {
    fs::create_directories(dir + "drops");
    for (std::string name : dirNames) {
      const bool writable = name.back() != '!';
      if (!writable) name.pop_back();
      fs::create_directories(dir + name);
      if (!writable) readOnly.insert(dir + name + "/");
      paths.AddPath(dir + name + "/");
    }
  }
  void Start() {
    paths.ScanRoms(*games, false);
    games->AnalyseRoms(paths.ZipRomsByCrc);
  }
  // Always merges drops/one.zip, so a test can rewrite that file and call this again.
  void MergeDrop() {
    TStrings zips;
    zips.Add(dir + "drops/one.zip");
    paths.MergeNewRoms(*games, zips);
  }
};

// The drop's b1.bin needs a new archive and the only directory is read-only. The merge must throw
// before writing anything, leaving the work directory empty and creating no beta.zip.
TEST_F(MergeSteps, WithoutAWritableDirectoryNothingIsExtractedAndTheErrorSaysWhy) {
  Collection({"cd!"});
  zktest::WriteArchive(dir + "cd/alpha.zip", {Rom("a1.bin", "A1")});
  zktest::WriteArchive(dir + "drops/one.zip", {Rom("a1.bin", "A1"), Rom("b1.bin", "B1")});
  Start();
  try {
    MergeDrop();
    ADD_FAILURE() << "the merge went on";
  } catch (const EZkError& error) {
    EXPECT_EQ(std::string(error.what()),
              "No rom directory can be written to: the new roms cannot be merged.");
  }
  EXPECT_EQ(WorkEntries(), Lines{});
  EXPECT_FALSE(fs::exists(dir + "cd/beta.zip"));
  // Nothing to copy: nothing to complain about.
  zktest::WriteArchive(dir + "drops/one.zip", {Rom("a1.bin", "A1")});
  // Only a1.bin, which alpha.zip already holds: with nothing to copy, the missing writable
  // directory causes no error.
  EXPECT_NO_THROW(MergeDrop());
}

TEST_F(MergeSteps, StatusAndProgressFollowTheMembersThenTheWrites) {
  Collection({"roms"});
  zktest::WriteArchive(dir + "roms/alpha.zip", {Rom("a1.bin", "A1")});
  // Four members: a1.bin is already present and empty.bin has no label. Dir/B1.BIN and x.bin are
  // new, one for beta and one for gamma.
  zktest::WriteArchive(dir + "drops/one.zip", {Rom("a1.bin", "A1"), FixtureMember("empty.bin", ""),
                                               Rom("Dir/B1.BIN", "B1"), Rom("x.bin", "G1")});
  Start();
  Lines statuses;
  std::vector<int> progress;
  paths.OnStatus = [&](const std::string& text) { statuses.push_back(text); };
  paths.OnProgress = [&](int percent) { progress.push_back(percent); };
  MergeDrop();
  // Status lines name members with their folder dropped and in lower case. empty.bin gets none,
  // and the writes come after every member.
  EXPECT_EQ(statuses, (Lines{"Copying one.zip - a1.bin ...", "Copying one.zip - b1.bin ...",
                             "Copying one.zip - x.bin ...", "Writing beta.zip ...",
                             "Writing gamma.zip ..."}));
  // Member progress is index * 100 / 4 for the four members, giving 0, 25, 50, 75. Write progress
  // restarts and goes 0, 50 for the two archives.
  EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75, 0, 50}));
  // The archives written are vouched for: the next start reads none.
  TArchiveStampMap stamps;
  // The stamp file must list all three archives of roms/ (alpha, beta and gamma) with the stamps
  // they have on disk, so a later start need not reopen them.
  ASSERT_TRUE(ReadArchiveStamps(games->AppDir, dir + "roms/", stamps));
  EXPECT_EQ(stamps.size(), 3u);
  for (const TArchiveStamp& archive : ListArchives(dir + "roms/"))
    EXPECT_TRUE(stamps.count(archive.Name) && stamps.at(archive.Name) == archive) << archive.Name;
  TRom* b1 = nullptr;
  ASSERT_TRUE(games->Roms.Lookup(zktest::LabelCrc("B1"), b1));
  EXPECT_EQ(b1->Status, kRomFound);
  // After a finished merge, no directory is left noted as changing.
  EXPECT_TRUE(TChangingDirs(games->AppDir).Noted().empty());
}

TEST_F(MergeSteps, ARomWithoutDumpIsFoundUnderItsNewCrcAfterwards) {
  Collection({"roms"});
  zktest::WriteArchive(dir + "drops/one.zip", {Rom("pal.bin", "P")});
  Start();
  TRom* pal = nullptr;
  // Before the merge, the no-dump rom is reachable only by name.
  ASSERT_TRUE(games->NoDumpRoms.Lookup("pal.bin", pal));
  MergeDrop();
  TRom* found = nullptr;
  ASSERT_TRUE(games->Roms.Lookup(zktest::LabelCrc("P"), found));
  // The same rom object is now keyed by the member's CRC, its Crc is updated, and no entry under
  // kNoDumpCrc remains.
  EXPECT_EQ(found, pal);
  EXPECT_EQ(pal->Crc, zktest::LabelCrc("P"));
  EXPECT_EQ(games->Roms.IndexOf(kNoDumpCrc), -1);
  // P's CRC is the first entry of the collection's CRC index, which was empty before the merge.
  EXPECT_EQ(paths.ZipRomsByCrc.IndexOf(zktest::LabelCrc("P")), 0);
}

// An error in the middle of the writing (here from the status line) ends
// the merge with the model, the caches and the archives in step.
TEST_F(MergeSteps, AnErrorWhileWritingLeavesModelCachesAndArchivesInStep) {
  Collection({"roms"});
  zktest::WriteArchive(dir + "roms/alpha.zip", {Rom("a1.bin", "A1")});
  zktest::WriteArchive(dir + "drops/one.zip", {Rom("b1.bin", "B1"), Rom("g1.bin", "G1")});
  Start();
  // beta.zip is written before gamma.zip, so throwing at gamma's status line leaves beta written
  // and gamma not.
  paths.OnStatus = [](const std::string& text) {
    if (text == "Writing gamma.zip ...") throw EZkError("the window went away");
  };
  EXPECT_THROW(MergeDrop(), EZkError);
  EXPECT_EQ(WorkEntries(), Lines{});
  EXPECT_EQ(Members(dir + "roms/beta.zip"), Lines{"b1.bin=B1"});
  EXPECT_FALSE(fs::exists(dir + "roms/gamma.zip"));
  EXPECT_TRUE(TChangingDirs(games->AppDir).Noted().empty());
  TRom* g1 = nullptr;
  ASSERT_TRUE(games->Roms.Lookup(zktest::LabelCrc("G1"), g1));
  // The rom whose archive was never written must still count as missing.
  EXPECT_EQ(g1->Status, kRomNotFound);
  paths.OnStatus = nullptr;
  const Lines merged = ModelMembers();
  const Lines cache = CacheLines("roms");
  paths.ClearAll(true);
  // A normal start reads the cache. Matching the model here, and again after the forced scan,
  // shows that the cache left behind by the error describes the disk.
  paths.ScanRoms(*games, false);  // from the cache
  EXPECT_EQ(ModelMembers(), merged);
  paths.ScanRoms(*games, true);
  EXPECT_EQ(ModelMembers(), merged);
  const Lines rescanned = CacheLines("roms");
  EXPECT_EQ(std::set<std::string>(cache.begin(), cache.end()),
            std::set<std::string>(rescanned.begin(), rescanned.end()));
}

}  // namespace
}  // namespace zk

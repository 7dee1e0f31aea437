// Audit and repair on seeded random collections over a small generated game
// database, with the faults collections have. After a repair with both
// options on:
//   (1) a new audit plans nothing;
//   (2) every rom content the database knows that was in a directory before
//       is still in one;
//   (3) every archive of a writable directory is named after a set and holds
//       only that set's roms, under the names GamesUsingRom gives;
//   (4) the read-only directory is unchanged byte for byte;
//   (5) each cache holds the lines a forced scan writes (as a set).
// ZK_REPAIR_SEEDS sets how many seeds the suite runs (default 300).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "RandomCollection.h"
#include "RomWorld.h"
#include "ZipFixture.h"
#include "roms/ArchiveStamps.h"
#include "roms/PathsList.h"
#include "util/TextUtils.h"
#include "zip/ArchiveEdit.h"
#include "zip/ZipMaster.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using zktest::ArchiveSpec;
using zktest::GameSpec;
using zktest::Generated;
using zktest::Generator;

constexpr int kBlocks = 20;

int SeedsPerBlock() {
  const char* total = std::getenv("ZK_REPAIR_SEEDS");
  const int seeds = total ? std::atoi(total) : 300;
  return std::max(1, (seeds + kBlocks - 1) / kBlocks);
}

struct RepairProperty : testing::TestWithParam<int> {
  std::string base = zktest::FreshDir("zk_repair_property_" + std::to_string(GetParam()));
  fs::path previous = fs::current_path();
  std::set<std::string> readOnly;
  std::vector<std::string> boxes;

  void SetUp() override {
    TPathsList::WriteProbe = [this](const std::string& d) {
      return fs::is_directory(d) && !readOnly.count(d);
    };
    TPathsList::ShowErrorBox = [this](const std::string& t) { boxes.push_back("error: " + t); };
    TPathsList::ShowWarningBox = [this](const std::string& t) { boxes.push_back("warning: " + t); };
    TPathsList::AskYesNo = [](const std::string&) { return true; };
    TZipMaster::ShowMessageBox = [this](const std::string& t) { boxes.push_back("zip: " + t); };
  }
  void TearDown() override {
    TPathsList::WriteProbe = nullptr;
    TPathsList::ShowErrorBox = nullptr;
    TPathsList::ShowWarningBox = nullptr;
    TPathsList::AskYesNo = nullptr;
    TZipMaster::ShowMessageBox = nullptr;
    fs::current_path(previous);
  }

  // Runs one seed; an empty text when every property holds.
  std::string RunSeed(unsigned seed);
};

// The CRCs of every member on disk in the directories (read afresh).
std::multiset<std::string> CrcsOnDisk(const std::vector<std::string>& dirs) {
  std::multiset<std::string> crcs;
  TZipMaster zip;
  for (const std::string& d : dirs)
    for (const TArchiveStamp& archive : ListArchives(d)) {
      zip.SetZipFileName(d + archive.Name);
      for (int e = 0; e < zip.EntryCount(); ++e)
        crcs.insert(CrcToText(zip.Entries()[static_cast<size_t>(e)].Crc32));
      zip.ErrCode = 0;
    }
  return crcs;
}

std::string RepairProperty::RunSeed(unsigned seed) {
  std::ostringstream failure;
  const Generated g = Generator(seed).Make();
  const std::string dir = base + "seed" + std::to_string(seed) + "/";
  fs::remove_all(dir);
  fs::create_directories(dir + "app");
  fs::create_directories(dir + "work");
  std::map<std::string, std::string> dirs = zktest::WriteCollection(g, dir);
  readOnly = {dirs["R"]};
  auto games = std::make_unique<TGamesList>(dir + "app", dir + "work");
  zktest::AddGames(*games, g.Games);
  auto paths = std::make_unique<TPathsList>();
  for (const std::string& name : g.DirOrder) paths->AddPath(dirs[name]);
  const std::vector<std::string> writable = {dirs["W1"], dirs["W2"]};
  const std::vector<std::string> all = {dirs["W1"], dirs["W2"], dirs["R"]};

  paths->ScanRoms(*games, true);
  auto known = [&](const std::string& crc) {
    TRom* rom = nullptr;
    return crc != kNoDumpCrc && games->Roms.Lookup(crc, rom);
  };
  std::set<std::string> before;
  for (const std::string& crc : CrcsOnDisk(all))
    if (known(crc)) before.insert(crc);
  const auto readOnlyBefore = zktest::Snapshot(dirs["R"]);

  paths->DeleteFiles = true;
  paths->DeleteRoms = true;
  TStrings fixOps, report;
  if (!paths->Audit(*games, fixOps, report)) return "the audit planned nothing";
  const TRepairResult result = paths->Repair(*games, fixOps);
  auto plan = [&] {
    std::string text;
    for (int i = 0; i < fixOps.Count(); ++i) text += "  " + fixOps.Strings(i) + "\n";
    return text;
  };
  if (result != TRepairResult::Done || !boxes.empty()) {
    failure << "the repair did not end cleanly:";
    for (const std::string& box : boxes) failure << "\n  " << box;
    failure << "\nplan:\n" << plan();
    return failure.str();
  }

  // (1)
  TStrings again, againReport;
  paths->Audit(*games, again, againReport);
  if (again.Count() > 0) {
    failure << "(1) a new audit plans:\n";
    for (int i = 0; i < again.Count(); ++i) failure << "  " << again.Strings(i) << "\n";
    failure << "after the plan:\n" << plan();
  }
  // (2)
  const std::multiset<std::string> after = CrcsOnDisk(all);
  for (const std::string& crc : before)
    if (!after.count(crc)) failure << "(2) lost the rom of CRC " << crc << "\n";
  // (3)
  TZipMaster zip;
  for (const std::string& d : writable) {
    for (const TArchiveStamp& archive : ListArchives(d)) {
      const int at = games->IndexOf(archive.Name.substr(0, archive.Name.size() - 4));
      if (at < 0) {
        failure << "(3) " << d << archive.Name << " is not named after a set\n";
        continue;
      }
      const TGame* set = games->Objects(at);
      zip.SetZipFileName(d + archive.Name);
      for (int e = 0; e < zip.EntryCount(); ++e) {
        const ZipDirEntry& entry = zip.Entries()[static_cast<size_t>(e)];
        const std::string name = ScannedMemberName(entry.FileName);
        const auto users = games->GamesUsingRom(CrcToText(entry.Crc32));
        bool right = false;
        for (int u = 0; users && u < users->Count(); ++u)
          right = right ||
                  (users->Objects(u) == set && GamesUsingRomFileName(users->Strings(u)) == name);
        if (!right) failure << "(3) " << d << archive.Name << " holds " << name << "\n";
      }
    }
  }
  // (4)
  if (zktest::Snapshot(dirs["R"]) != readOnlyBefore)
    failure << "(4) the read-only directory changed\n";
  // (5)
  for (const std::string& d : writable) {
    const auto cached = zktest::CacheMemberLines(d + "zelkovane.dat");
    TPathsList fresh;
    fresh.AddPath(d);
    fresh.ScanRoms(*games, true);
    if (cached != zktest::CacheMemberLines(d + "zelkovane.dat"))
      failure << "(5) the cache of " << d << " is not what a scan writes\n";
  }
  // Nothing left behind.
  if (!fs::is_empty(dir + "work")) failure << "files left in the work directory\n";
  if (fs::exists(dir + "app/changing-dirs.txt")) failure << "directories left noted as changing\n";
  paths.reset();
  games.reset();
  if (failure.str().empty()) fs::remove_all(dir);
  return failure.str();
}

TEST_P(RepairProperty, HoldsForEverySeed) {
  const int per = SeedsPerBlock();
  // ZK_REPAIR_SEED runs that seed alone (in block 0), to look at a failure.
  const char* only = std::getenv("ZK_REPAIR_SEED");
  if (only && GetParam() > 0) return;
  for (int i = 0; i < (only ? 1 : per); ++i) {
    const unsigned seed =
        only ? static_cast<unsigned>(std::atoi(only)) : static_cast<unsigned>(GetParam() * per + i);
    boxes.clear();
    const std::string failure = RunSeed(seed);
    EXPECT_EQ(failure, "") << "seed " << seed;
    if (!failure.empty()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RepairProperty, testing::Range(0, kBlocks));

}  // namespace
}  // namespace zk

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

constexpr int kBlocks = 20;

int SeedsPerBlock() {
  const char* total = std::getenv("ZK_REPAIR_SEEDS");
  const int seeds = total ? std::atoi(total) : 300;
  return std::max(1, (seeds + kBlocks - 1) / kBlocks);
}

// A generated database and collection.
struct Generated {
  std::vector<GameSpec> Games;
  std::map<std::pair<std::string, std::string>, ArchiveSpec> Archives;  // (dir, file) -> members
  std::vector<std::string> DirOrder;  // "W1", "W2", "R" in list order
};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  Generated Make() {
    Generated g;
    const int games = Pick(2, 6);
    std::vector<std::string> shared;
    for (int i = Pick(0, 2); i > 0; --i) shared.push_back(Content());
    // The sets: each content's name in its set (the parent's, else the first
    // clone's that uses it), for the archives below.
    std::vector<std::vector<std::pair<std::string, std::string>>> setRoms;
    std::vector<std::vector<std::string>> clonesOf;
    for (int s = 0; s < games; ++s) {
      const std::string name = "s" + std::to_string(s);
      GameSpec parent{name, "", {}};
      std::vector<std::pair<std::string, std::string>> roms;  // (name, content)
      for (int r = Pick(1, 4); r > 0; --r) roms.emplace_back(RomName(), Content());
      for (const std::string& c : shared)
        if (Chance(0.4)) roms.emplace_back(RomName(), c);
      parent.Roms = roms;
      std::vector<std::pair<std::string, std::string>> inSet = roms;
      if (Chance(0.2)) {
        // A rom without a dump; its file is found in the set's archive.
        const std::string noDump = "nd" + std::to_string(s) + ".bin";
        parent.Roms.emplace_back(noDump, "nodump");
        inSet.emplace_back(noDump, "nd" + std::to_string(s));
      }
      g.Games.push_back(parent);
      clonesOf.emplace_back();
      for (int c = Pick(0, 2); c > 0; --c) {
        GameSpec clone{name + "c" + std::to_string(c), name, {}};
        for (const auto& rom : roms)
          if (Chance(0.6)) clone.Roms.push_back(rom);
        int own = Pick(0, 2);
        if (clone.Roms.empty() && own == 0) own = 1;
        for (; own > 0; --own) {
          clone.Roms.emplace_back(RomName(), Content());
          inSet.push_back(clone.Roms.back());  // named by its first clone
        }
        // The parent's content under a name of the clone's own: the set
        // keeps the parent's name for it.
        if (Chance(0.2)) clone.Roms.emplace_back(RomName(), roms[0].second);
        clonesOf.back().push_back(clone.Name);
        g.Games.push_back(clone);
      }
      setRoms.push_back(inSet);
    }
    // The rom directories, the read-only one anywhere in the list.
    g.DirOrder = {"W1", "W2"};
    g.DirOrder.insert(g.DirOrder.begin() + Pick(0, 2), "R");

    for (int s = 0; s < games; ++s) {
      const std::string name = "s" + std::to_string(s);
      if (Chance(0.1)) continue;  // a missing set
      ArchiveSpec members;
      for (const auto& [rom, content] : setRoms[static_cast<size_t>(s)])
        if (Chance(0.85)) members.emplace_back(rom, content);
      // Faults in the members.
      for (auto& member : members) {
        if (Chance(0.1))
          member.first = "w" + std::to_string(counter_++) + ".bin";
        else if (Chance(0.05))
          member.first = Upper(member.first);
        else if (Chance(0.05))
          member.first = "sub/" + member.first;
      }
      if (members.size() >= 2 && Chance(0.1)) std::swap(members[0].first, members[1].first);
      if (!members.empty() && Chance(0.05))
        members.emplace_back("dup" + std::to_string(counter_++) + ".bin", members[0].second);
      if (Chance(0.1))
        members.emplace_back("junk" + std::to_string(counter_++) + ".txt", Content());
      // Clones' roms in clone archives.
      if (!clonesOf[static_cast<size_t>(s)].empty() && !members.empty() && Chance(0.2)) {
        const std::string clone = clonesOf[static_cast<size_t>(s)][0];
        ArchiveSpec moved(members.begin(),
                          members.begin() + Pick(1, static_cast<int>(members.size())));
        members.erase(members.begin(), members.begin() + static_cast<long>(moved.size()));
        Put(g, Chance(0.2) ? "R" : "W1", clone + ".zip", moved);
      }
      // Roms of this set in another set's archive.
      if (!members.empty() && games > 1 && Chance(0.1)) {
        const int other = (s + Pick(1, games - 1)) % games;
        Put(g, "W1", "s" + std::to_string(other) + ".zip", {members.back()});
        members.pop_back();
      }
      std::string dir = Chance(0.15) ? "R" : "W1";
      std::string file = Chance(0.1) ? "bad" + std::to_string(counter_++) + ".zip" : name + ".zip";
      if (members.empty() && Chance(0.5)) continue;
      Put(g, dir, file, members);
      if (Chance(0.1)) Put(g, "W2", file, members);  // a second copy in a later directory
    }
    if (Chance(0.1)) Put(g, "W1", "empty" + std::to_string(counter_++) + ".zip", {});
    if (Chance(0.1))
      Put(g, "W2", "junk" + std::to_string(counter_++) + ".zip", {{"x.txt", Content()}});
    return g;
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  std::string Content() { return "c" + std::to_string(counter_++) + "-" + std::to_string(rng_()); }
  // Rom names with blanks and non-ASCII characters, the separator bytes
  // 0xA4 and 0xAC inside some ("ä" is C3 A4, "¤" C2 A4, "¬" C2 AC).
  std::string RomName() {
    static const char* const kStems[] = {"r", "rom ", "käse ", "¤x", "n¬", "名前", "ñ a b "};
    return kStems[Pick(0, 6)] + std::to_string(counter_++) + ".bin";
  }
  static std::string Upper(std::string name) {
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
  }
  void Put(Generated& g, const std::string& dir, const std::string& file,
           const ArchiveSpec& members) {
    ArchiveSpec& archive = g.Archives[{dir, file}];
    for (auto member : members) {
      const bool taken = std::any_of(archive.begin(), archive.end(), [&](const auto& m) {
        return MemberKey(m.first) == MemberKey(member.first);
      });
      if (taken) member.first = "d" + std::to_string(counter_++) + "_" + ExtractName(member.first);
      archive.push_back(member);
    }
  }

  std::mt19937 rng_;
  int counter_ = 0;
};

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
  std::map<std::string, std::string> dirs;
  for (const std::string& name : g.DirOrder) {
    dirs[name] = dir + name + "/";
    fs::create_directories(dirs[name]);
  }
  readOnly = {dirs["R"]};
  for (const auto& [where, members] : g.Archives) {
    if (members.empty())
      zktest::WriteFile(dirs[where.first] + where.second, zktest::BuildZip({}));
    else
      zktest::WriteArchive(dirs[where.first] + where.second, members);
  }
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
  if (fs::exists(dir + "app/rescan.txt")) failure << "the rescan list is left\n";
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

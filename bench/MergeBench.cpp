// New roms at real scale, one mode per process so that each peak memory is
// its own:
//   gen APP DIR1 DIR2 DROPS   writes 1,000 dropped archives holding 20,000
//                             members with the real names and CRCs of
//                             APP/games.dat (the member data forced to the
//                             rom's CRC): roms of sets the collection in
//                             DIR1 and DIR2 lacks, under their names, renamed
//                             or in a folder; roms the collection holds;
//                             unknown files; empty files
//   intake APP DIR1 DIR2 DROPS
//                             the listing of the dropped archives alone, the
//                             intake (ReadZipFiles), the "All" and "New"
//                             fills of the "New roms" tree
//   merge APP DIR1 DIR2 DROPS PLAN
//                             the intake, then MergeNewRoms of what is new;
//                             PLAN receives every addition made (target
//                             archive, member name, CRC, source archive,
//                             source member), for the reference
//   list DIR...               every archive's members, sorted, for comparing
// Each timed mode prints its figures, wall seconds and peak MiB.
#include <time.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "StoredZip.h"
#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"
#include "newroms/SrcRomList.h"
#include "roms/PathsList.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"
#include "zip/ZipDirEntry.h"
#include "zip/ZipMaster.h"

namespace {

namespace fs = std::filesystem;
using zkbench::PeakMiB;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The process's processor time in seconds: unlike the wall time, not
// stretched by other work on a busy machine.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// ---- data whose CRC is a given one -------------------------------------------

std::array<std::uint32_t, 256> CrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

// Appends four bytes to data so that its CRC-32 becomes target: the
// register after the four bytes depends on them alone, so they are found
// backwards from the register wanted.
void ForceCrc(std::string& data, std::uint32_t target) {
  static const std::array<std::uint32_t, 256> table = CrcTable();
  static const std::array<std::uint8_t, 256> byTop = [] {
    std::array<std::uint8_t, 256> index{};
    for (int i = 0; i < 256; ++i)
      index[table[static_cast<size_t>(i)] >> 24] = static_cast<std::uint8_t>(i);
    return index;
  }();
  std::uint8_t idx[4];
  std::uint32_t f = ~target;
  for (int i = 3; i >= 0; --i) {
    idx[i] = byTop[f >> 24];
    f = (f ^ table[idx[i]]) << 8;
  }
  std::uint32_t r = ~static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  for (int i = 0; i < 4; ++i) {
    data.push_back(static_cast<char>((r ^ idx[i]) & 0xFF));
    r = table[idx[i]] ^ (r >> 8);
  }
}

// Rom-like content: runs and noise, compressing to about half.
std::string Content(std::mt19937& random, size_t size) {
  std::string data;
  data.reserve(size + 4);
  while (data.size() < size) {
    const size_t run = 1 + random() % 24;
    if (random() % 2)
      data.append(run, static_cast<char>(random()));
    else
      for (size_t i = 0; i < run; ++i) data.push_back(static_cast<char>(random()));
  }
  data.resize(size);
  return data;
}

// ---- a stored archive written by hand ---------------------------------------

// ---- the real model -----------------------------------------------------------

struct World {
  std::unique_ptr<zk::TGamesList> Games;
  std::unique_ptr<zk::TPathsList> Paths;
};

// games.dat of APP, the two directories scanned (from their caches when
// they have them) and analysed, as a start does.
World Start(const std::string& app, const std::string& dir1, const std::string& dir2) {
  World w;
  w.Games = std::make_unique<zk::TGamesList>(app, app);
  w.Games->MameVersion = "MAME v0.251 (unknown)";
  w.Games->MameExe = "/usr/games/mame";
  w.Games->LoadFromCache();
  w.Paths = std::make_unique<zk::TPathsList>();
  w.Paths->AddPath(dir1);
  w.Paths->AddPath(dir2);
  w.Paths->ScanRoms(*w.Games, false);
  w.Games->AnalyseRoms(w.Paths->ZipRomsByCrc);
  return w;
}

std::vector<std::string> Drops(const std::string& dir) {
  std::vector<std::string> drops;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".zip") drops.push_back(e.path().string());
  std::sort(drops.begin(), drops.end());
  return drops;
}

int Generate(const std::string& app, const std::string& dir1, const std::string& dir2,
             const std::string& dropDir) {
  World w = Start(app, dir1, dir2);
  const zk::TGamesList& games = *w.Games;
  // The roms the collection lacks, set by set (each content once), and the
  // roms it holds.
  std::vector<std::vector<std::pair<std::string, const zk::TRom*>>> missing;
  std::set<const zk::TRom*> seen;
  for (auto item : games) {
    std::vector<std::pair<std::string, const zk::TRom*>> roms;
    for (auto clone : item.Object->Clones)
      for (auto rom : clone.Object->Roms)
        if (rom.Object->Status != zk::kRomFound && !rom.Object->NoDump &&
            seen.insert(rom.Object).second)
          roms.emplace_back(rom.Key, rom.Object);
    if (!roms.empty()) missing.push_back(std::move(roms));
  }
  std::vector<const zk::TRom*> present;
  for (auto item : games.Roms)
    if (item.Object->Status == zk::kRomFound && !item.Object->NoDump)
      present.push_back(item.Object);
  std::mt19937 random(2026);
  std::shuffle(missing.begin(), missing.end(), random);
  fs::create_directories(dropDir);
  constexpr int kArchives = 1000, kMembers = 20, kNew = 12;
  std::map<std::string, int> kinds;
  size_t bytes = 0, set = 0, inSet = 0;
  for (int a = 0; a < kArchives; ++a) {
    std::vector<std::pair<std::string, std::string>> members;
    std::set<std::string> names;
    auto add = [&](std::string name, std::string data, const char* kind) {
      if (!names.insert(zk::FoldCase(zk::ExtractName(name))).second) return;
      bytes += data.size();
      ++kinds[kind];
      members.emplace_back(std::move(name), std::move(data));
    };
    auto romData = [&](const std::string& crc) {
      std::string data = Content(random, 2048 + random() % 14336);
      ForceCrc(data, static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16)));
      return data;
    };
    // Missing roms of one set after the other, most under their own names.
    for (int tries = 0; members.size() < kNew && set < missing.size() && tries < 100; ++tries) {
      const auto& [name, rom] = missing[set][inSet];
      if (++inSet == missing[set].size()) {
        ++set;
        inSet = 0;
      }
      const unsigned roll = random() % 20;
      add(roll == 0   ? "Renamed_" + name
          : roll == 1 ? "roms/" + name
                      : name,
          romData(rom->Crc),
          roll == 0   ? "renamed"
          : roll == 1 ? "in a folder"
                      : "known");
    }
    while (members.size() < kMembers) {
      const unsigned roll = random() % 8;
      const std::string n = std::to_string(a) + "_" + std::to_string(members.size());
      if (roll < 3) {
        const zk::TRom* rom = present[random() % present.size()];
        add("have_" + n + ".bin", romData(rom->Crc), "in the collection");
      } else if (roll < 6) {
        add("unknown_" + n + ".bin", Content(random, 1024 + random() % 8192), "unknown");
      } else {
        add("empty_" + n + ".txt", "", "empty");
      }
    }
    std::ofstream(dropDir + "/drop" + std::to_string(10000 + a).substr(1) + ".zip",
                  std::ios::binary)
        << zkbench::StoredZip(members, zkbench::kMadeOnDos, 10);
  }
  std::printf("gen       archives=%d members=%d data_MiB=%.1f sets=%zu\n", kArchives,
              kArchives * kMembers, static_cast<double>(bytes) / (1 << 20), set + 1);
  for (const auto& [kind, count] : kinds) std::printf("          %-18s %d\n", kind.c_str(), count);
  return 0;
}

int Intake(const std::string& app, const std::string& dir1, const std::string& dir2,
           const std::string& dropDir) {
  World w = Start(app, dir1, dir2);
  const std::vector<std::string> drops = Drops(dropDir);
  zk::TStrings files;
  for (const std::string& d : drops) files.Add(d);

  auto t0 = Clock::now();
  double c0 = CpuSeconds();
  long members = 0;
  for (const std::string& d : drops) {
    w.Games->ZipMaster->SetZipFileName(d);
    members += w.Games->ZipMaster->EntryCount();
  }
  const double listing = Since(t0), listingCpu = CpuSeconds() - c0;

  zk::TSrcRomList list;
  t0 = Clock::now();
  c0 = CpuSeconds();
  list.ReadZipFiles(files, *w.Games);
  const double intake = Since(t0), intakeCpu = CpuSeconds() - c0;

  // Each fill three times on an emptied tree, as the filter is switched:
  // the first time and the best processor time.
  zk::TMemoryTreeView tree;
  double all = 0, allCpu = 1e9, fresh = 0, freshCpu = 1e9;
  size_t allSets = 0, allNodes = 0;
  auto countNodes = [](const zk::TTreeView& t) {
    size_t n = 0;
    std::function<void(const zk::TTreeNode*)> visit = [&](const zk::TTreeNode* node) {
      ++n;
      for (const zk::TTreeNode* child : node->Children) visit(child);
    };
    for (const zk::TTreeNode* root : t.Roots()) visit(root);
    return n;
  };
  for (int run = 0; run < 3; ++run) {
    tree.DeleteAll();
    t0 = Clock::now();
    c0 = CpuSeconds();
    w.Games->FillSrcTreeAll(tree, list);
    if (run == 0) all = Since(t0);
    allCpu = std::min(allCpu, CpuSeconds() - c0);
    allSets = tree.Roots().size();
    allNodes = countNodes(tree);
    tree.DeleteAll();
    t0 = Clock::now();
    c0 = CpuSeconds();
    w.Games->FillSrcTreeNew(tree, list);
    if (run == 0) fresh = Since(t0);
    freshCpu = std::min(freshCpu, CpuSeconds() - c0);
  }
  std::printf(
      "intake    archives=%zu members=%ld roms=%d report_lines=%d\n"
      "          listing_s=%.3f (cpu %.3f) intake_s=%.3f (cpu %.3f): beyond listing %.3f (cpu "
      "%.3f)\n"
      "          tree_all_s=%.3f (best cpu %.3f; %zu sets, %zu nodes)\n"
      "          tree_new_s=%.3f (best cpu %.3f; %zu sets, %zu nodes) peak_MiB=%.1f\n",
      drops.size(), members, list.Count(), list.Report->Count(), listing, listingCpu, intake,
      intakeCpu, intake - listing, intakeCpu - listingCpu, all, allCpu, allSets, allNodes, fresh,
      freshCpu, tree.Roots().size(), countNodes(tree), PeakMiB());
  return 0;
}

int Merge(const std::string& app, const std::string& dir1, const std::string& dir2,
          const std::string& dropDir, const std::string& planFile) {
  World w = Start(app, dir1, dir2);
  zk::TStrings files;
  for (const std::string& d : Drops(dropDir)) files.Add(d);
  zk::TSrcRomList list;
  list.ReadZipFiles(files, *w.Games);
  zk::TStrings zips;
  std::set<std::string> taken;
  for (auto item : list)
    if (item.Object->Rom->Status != zk::kRomFound && taken.insert(item.Object->ZipFile).second)
      zips.Add(item.Object->ZipFile);
  std::set<const zk::TZipRom*> before;
  for (auto item : w.Paths->ZipRomsByCrc) before.insert(item.Object);

  const auto t0 = Clock::now();
  const double c0 = CpuSeconds();
  w.Paths->MergeNewRoms(*w.Games, zips);
  const double merge = Since(t0), mergeCpu = CpuSeconds() - c0;

  // Where each CRC came from, for the reference.
  std::map<std::string, std::pair<std::string, std::string>> source;
  zk::TZipMaster zip;
  for (int i = 0; i < zips.Count(); ++i) {
    zip.SetZipFileName(zips.Strings(i));
    for (const zk::ZipDirEntry& e : zip.Entries())
      if (e.UncompressedSize > 0)
        source.try_emplace(zk::CrcToText(e.Crc32), zips.Strings(i), e.FileName);
  }
  std::ofstream plan(planFile);
  int added = 0;
  std::set<std::string> archives;
  for (auto item : w.Paths->ZipRomsByCrc) {
    const zk::TZipRom* member = item.Object;
    if (before.count(member)) continue;
    const auto& [archive, from] = source.at(member->Crc);
    plan << member->File->FullName() << '\t' << member->Name << '\t' << member->Crc << '\t'
         << archive << '\t' << from << '\n';
    archives.insert(member->File->FullName());
    ++added;
  }
  std::printf("merge     sources=%d added=%d archives=%zu merge_s=%.3f (cpu %.3f) peak_MiB=%.1f\n",
              zips.Count(), added, archives.size(), merge, mergeCpu, PeakMiB());
  return 0;
}

int List(const std::vector<std::string>& dirs) {
  std::vector<std::string> lines;
  zk::TZipMaster zip;
  zip.Unattended = true;
  for (const std::string& dir : dirs)
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() != ".zip") continue;
      zip.SetZipFileName(e.path().string());
      for (const zk::ZipDirEntry& m : zip.Entries())
        lines.push_back(e.path().filename().string() + "\t" + m.FileName + "\t" +
                        zk::CrcToText(m.Crc32));
    }
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 5 && args[0] == "gen") return Generate(args[1], args[2], args[3], args[4]);
    if (args.size() == 5 && args[0] == "intake") return Intake(args[1], args[2], args[3], args[4]);
    if (args.size() == 6 && args[0] == "merge")
      return Merge(args[1], args[2], args[3], args[4], args[5]);
    if (args.size() >= 2 && args[0] == "list") return List({args.begin() + 1, args.end()});
    std::fprintf(stderr, "usage: see the comment at the top of MergeBench.cpp\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
}

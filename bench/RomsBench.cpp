// Whole-collection figures for the rom scan, the analysis and the tree fill,
// one mode per process so that each peak memory is its own:
//   gen GAMES_DAT DIR1 DIR2    writes 10,000 archives with 100,000 members,
//                              alternately into DIR1 and DIR2, named after
//                              the sets of GAMES_DAT with their roms' names
//                              and CRCs (the central directory carries the
//                              CRCs; the member data is a few bytes, as a
//                              scan reads the directory only)
//   scan APP DIR1 DIR2 force|cache
//                              ScanRoms without or with the caches
//   analyse APP DIR1 DIR2      AnalyseRoms of the model in APP/games.dat
//   tree APP DIR1 DIR2         FillTreeView "All" after the analysis
//   reference DIR1 DIR2        a minimal lister: opens each archive, reads
//                              its end record and its central directory
//   stamps APP DIR1 DIR2       the check a start from the caches adds: each
//                              directory listed with a stat per archive,
//                              its stamps read and compared (run after a
//                              scan has written them)
// APP holds games.dat (header of the real list) and the numbered caches.
// Each prints its mode, counts, wall seconds and peak MiB.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"
#include "roms/ArchiveStamps.h"
#include "roms/PathsList.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace {

namespace fs = std::filesystem;

using zkbench::PeakMiB;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void Put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A stored archive whose directory gives each member the CRC of the set's
// rom, over a few bytes of data.
std::string Archive(const std::vector<std::pair<std::string, std::uint32_t>>& members) {
  std::string zip, dir;
  for (const auto& [name, crc] : members) {
    const std::uint32_t offset = static_cast<std::uint32_t>(zip.size());
    for (auto [v, n] : {std::pair<std::uint32_t, int>{0x04034B50, 4},
                        {20, 2},
                        {0, 2},
                        {0, 2},
                        {0, 4},
                        {crc, 4},
                        {4, 4},
                        {4, 4},
                        {static_cast<std::uint32_t>(name.size()), 2},
                        {0, 2}})
      Put(zip, v, n);
    zip += name + "data";
    for (auto [v, n] : {std::pair<std::uint32_t, int>{0x02014B50, 4},
                        {20, 2},
                        {20, 2},
                        {0, 2},
                        {0, 2},
                        {0, 4},
                        {crc, 4},
                        {4, 4},
                        {4, 4},
                        {static_cast<std::uint32_t>(name.size()), 2},
                        {0, 2},
                        {0, 2},
                        {0, 2},
                        {0, 2},
                        {0, 4},
                        {offset, 4}})
      Put(dir, v, n);
    dir += name;
  }
  const auto start = static_cast<std::uint32_t>(zip.size());
  zip += dir;
  for (auto [v, n] : {std::pair<std::uint32_t, int>{0x06054B50, 4},
                      {0, 2},
                      {0, 2},
                      {static_cast<std::uint32_t>(members.size()), 2},
                      {static_cast<std::uint32_t>(members.size()), 2},
                      {static_cast<std::uint32_t>(dir.size()), 4},
                      {start, 4},
                      {0, 2}})
    Put(zip, v, n);
  return zip;
}

int Generate(const std::string& gamesDat, const std::string& dir1, const std::string& dir2) {
  const std::string bytes = zk::ReadWholeFile(gamesDat);
  const auto lines = zk::SplitLines(bytes);
  // The distinct rom names of each set, with their CRCs, in file order.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::uint32_t>>>> sets;
  for (size_t i = 3; i < lines.size(); ++i) {
    const std::string game = zk::ExtractField(lines[i], zk::kSepAC, zk::kSepAC, 1);
    if (sets.empty() || sets.back().first != game) sets.push_back({game, {}});
    const std::string name = zk::ExtractField(lines[i], zk::kSepAC, zk::kSepAC, 5);
    const std::string crc = zk::ExtractField(lines[i], zk::kSepAC, zk::kSepAC, 6);
    auto& roms = sets.back().second;
    bool seen = false;
    for (const auto& r : roms) seen = seen || r.first == name;
    if (!seen) roms.emplace_back(name, static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16)));
  }
  // 10,000 sets of ten members: a set with fewer roms is topped up with
  // roms of the sets beyond the first 10,000 (misplaced roms, as found in
  // real collections).
  constexpr size_t kArchives = 10000, kMembers = 10;
  if (sets.size() < kArchives) throw std::runtime_error("the list has too few sets");
  size_t spare = kArchives, spareRom = 0;
  fs::create_directories(dir1);
  fs::create_directories(dir2);
  size_t members = 0;
  for (size_t a = 0; a < kArchives; ++a) {
    auto roms = sets[a].second;
    if (roms.size() > kMembers) roms.resize(kMembers);
    while (roms.size() < kMembers) {
      while (spareRom >= sets[spare].second.size()) {
        spare = spare + 1 < sets.size() ? spare + 1 : kArchives;
        spareRom = 0;
      }
      const auto& extra = sets[spare].second[spareRom++];
      bool seen = false;
      for (const auto& r : roms) seen = seen || r.first == extra.first;
      if (!seen) roms.push_back(extra);
    }
    members += roms.size();
    std::ofstream((a % 2 ? dir2 : dir1) + "/" + sets[a].first + ".zip", std::ios::binary)
        << Archive(roms);
  }
  std::printf("gen       archives=%zu members=%zu\n", kArchives, members);
  return 0;
}

// Opens each archive, reads its end record (the last 22 bytes, else the
// last 64 KiB) and its central directory, and counts the entries.
int Reference(const std::vector<std::string>& dirs) {
  const auto t0 = Clock::now();
  long archives = 0, entries = 0;
  std::vector<char> buffer;
  for (const std::string& dir : dirs) {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() != ".zip") continue;
      const int fd = ::open(e.path().c_str(), O_RDONLY);
      if (fd < 0) continue;
      struct stat st {};
      ::fstat(fd, &st);
      const size_t window = std::min<size_t>(static_cast<size_t>(st.st_size), 22 + 65535);
      buffer.resize(window);
      size_t at = window;
      if (::pread(fd, buffer.data() + window - 22, 22, st.st_size - 22) == 22 &&
          std::memcmp(buffer.data() + window - 22, "PK\5\6", 4) == 0) {
        at = window - 22;
      } else if (::pread(fd, buffer.data(), window, st.st_size - static_cast<off_t>(window)) ==
                 static_cast<ssize_t>(window)) {
        for (size_t p = window - 22; p-- > 0;)
          if (std::memcmp(buffer.data() + p, "PK\5\6", 4) == 0) {
            at = p;
            break;
          }
      }
      if (at < window) {
        std::uint32_t size = 0, offset = 0;
        std::memcpy(&size, buffer.data() + at + 12, 4);
        std::memcpy(&offset, buffer.data() + at + 16, 4);
        std::vector<char> directory(size);
        if (::pread(fd, directory.data(), size, offset) == static_cast<ssize_t>(size)) {
          for (size_t p = 0; p + 46 <= size;) {
            std::uint16_t n = 0, x = 0, c = 0;
            std::memcpy(&n, directory.data() + p + 28, 2);
            std::memcpy(&x, directory.data() + p + 30, 2);
            std::memcpy(&c, directory.data() + p + 32, 2);
            p += 46u + n + x + c;
            ++entries;
          }
        }
        ++archives;
      }
      ::close(fd);
    }
  }
  std::printf("reference archives=%ld members=%ld time_s=%.3f peak_MiB=%.1f\n", archives, entries,
              Since(t0), PeakMiB());
  return 0;
}

// The check of the caches against the disk, without the rest of the scan.
int CheckStamps(const std::string& app, const std::vector<std::string>& dirs) {
  const auto t0 = Clock::now();
  long archives = 0, changed = 0;
  for (const std::string& dir : dirs) {
    const std::vector<zk::TArchiveStamp> listed = zk::ListArchives(dir);
    zk::TArchiveStampMap stamps;
    if (!zk::ReadArchiveStamps(app, dir, stamps)) {
      std::fprintf(stderr, "no stamps for %s: run a scan first\n", dir.c_str());
      return 1;
    }
    for (const zk::TArchiveStamp& archive : listed) {
      const auto known = stamps.find(archive.Name);
      changed += known == stamps.end() || !(known->second == archive);
    }
    archives += static_cast<long>(listed.size());
  }
  std::printf("stamps    archives=%ld changed=%ld time_s=%.4f peak_MiB=%.1f\n", archives, changed,
              Since(t0), PeakMiB());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 4 && args[0] == "gen") return Generate(args[1], args[2], args[3]);
    if (args.size() == 3 && args[0] == "reference") return Reference({args[1], args[2]});
    if (args.size() == 4 && args[0] == "stamps") return CheckStamps(args[1], {args[2], args[3]});
    if (args.size() < 4) {
      std::fprintf(stderr, "usage: see the comment at the top of RomsBench.cpp\n");
      return 2;
    }
    const std::string& app = args[1];
    zk::TGamesList games(app, app);
    games.MameVersion = "MAME v0.251 (unknown)";
    games.MameExe = "/usr/games/mame";
    games.LoadFromCache();
    zk::TPathsList paths;
    paths.AddPath(args[2]);
    paths.AddPath(args[3]);
    const bool force = args.size() == 5 && args[4] == "force";
    auto t0 = Clock::now();
    paths.ScanRoms(games, force);
    const double scan = Since(t0);
    if (args[0] == "scan") {
      std::printf("scan-%s archives=%d members=%d time_s=%.3f peak_MiB=%.1f\n",
                  force ? "force" : "cache", paths.AllFiles.Count(), paths.ZipRomsByCrc.Count(),
                  scan, PeakMiB());
      return 0;
    }
    t0 = Clock::now();
    games.AnalyseRoms(paths.ZipRomsByCrc);
    const double analyse = Since(t0);
    int complete = 0;
    for (auto item : games) complete += item.Object->Complete;
    if (args[0] == "analyse") {
      std::printf("analyse   sets=%d complete=%d members=%d time_s=%.3f peak_MiB=%.1f\n",
                  games.SetsCount(), complete, paths.ZipRomsByCrc.Count(), analyse, PeakMiB());
      return 0;
    }
    zk::TMemoryTreeView tree;
    t0 = Clock::now();
    games.FillTreeView(tree, zk::TTreeFilter::All);
    std::printf("tree-all  roots=%zu time_s=%.3f peak_MiB=%.1f\n", tree.Roots().size(), Since(t0),
                PeakMiB());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
}

// Audit and repair at real scale, one mode per process so that each peak
// memory is its own:
//   gen APP DIR1 DIR2          writes a collection of the first 10,000 sets of
//                              APP/games.dat, each set's roms in its archive
//                              under the names GamesUsingRom gives them (data
//                              made to have the real CRCs), alternately into
//                              DIR1 and DIR2, with faults in about one set in
//                              ten: a badly named archive, members under
//                              wrong names, a clone's roms in a clone's
//                              archive, roms in another set's archive, unknown
//                              members, a second copy in the later directory
//   start APP DIR1 DIR2        a start, which writes the caches when missing
//   audit APP DIR1 DIR2 PLAN   the start (from the caches), then Audit with
//                              both options; writes the fix lines to PLAN
//   repair APP DIR1 DIR2 PLAN  the start, then Repair of the lines in PLAN
//   reference PLAN WORK SCRIPT writes a shell script that makes the same
//                              archive changes with Info-ZIP's unzip, zip and
//                              zip -d (WORK: its hand-over directory)
// APP holds games.dat (header of the real list) and the numbered caches.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "StoredZip.h"
#include "gamedb/GamesList.h"
#include "roms/PathsList.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace {

namespace fs = std::filesystem;
using zkbench::PeakMiB;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// CPU seconds (user and system) of the process so far: on a loaded machine
// the wall time overstates what the work costs.
double CpuSeconds() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// --- data with a given CRC ----------------------------------------------------

std::uint32_t table[256];

void MakeTable() {
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
}

// Bytes of about 0.25 to 2 KiB whose CRC-32 is crc: pseudo-random bytes,
// then four bytes that bring the CRC where it must be.
std::string DataWithCrc(std::uint32_t crc) {
  std::mt19937 rng(crc);
  std::string data(256 + rng() % 1792, '\0');
  for (char& c : data) c = static_cast<char>(rng());
  std::uint32_t reg = 0xFFFFFFFFu;
  for (unsigned char b : data) reg = (reg >> 8) ^ table[(reg ^ b) & 0xFF];
  // Four zero-byte steps run backwards from the register the CRC needs.
  std::uint32_t want = ~crc;
  for (int step = 0; step < 4; ++step) {
    std::uint32_t i = 0;
    while ((table[i] >> 24) != (want >> 24)) ++i;
    want = ((want ^ table[i]) << 8) | i;
  }
  const std::uint32_t patch = want ^ reg;
  for (int k = 0; k < 4; ++k) data.push_back(static_cast<char>((patch >> (8 * k)) & 0xFF));
  return data;
}

// --- archives -----------------------------------------------------------------

std::unique_ptr<zk::TGamesList> LoadGames(const std::string& app) {
  auto games = std::make_unique<zk::TGamesList>(app, app);
  games->MameVersion = "MAME v0.251 (unknown)";
  games->MameExe = "/usr/games/mame";
  games->LoadFromCache();
  return games;
}

struct TArchive {
  std::string Dir;  // "1" or "2"
  std::string Name;
  std::vector<std::pair<std::string, std::uint32_t>> Members;  // name, CRC
  bool Junk = false;  // members with data of no known rom (by CRC only)
};

int Generate(const std::string& app, const std::string& dir1, const std::string& dir2) {
  MakeTable();
  const auto games = LoadGames(app);
  constexpr int kSets = 10000;
  std::vector<TArchive> archives;
  int conflicts = 0;
  for (int s = 0; s < games->Count() && static_cast<int>(archives.size()) < kSets; ++s) {
    const zk::TGame* game = games->Objects(s);
    TArchive archive{archives.size() % 2 ? "2" : "1", game->Name + ".zip", {}, false};
    std::set<std::string> crcs, names;
    for (auto clone : game->Clones) {
      for (auto rom : clone.Object->Roms) {
        const std::string& crc = rom.Object->Crc;
        if (crc == zk::kNoDumpCrc || !crcs.insert(crc).second) continue;
        const auto users = games->GamesUsingRom(crc);
        for (int u = 0; users && u < users->Count(); ++u) {
          if (users->Objects(u) != game) continue;
          const std::string name = zk::GamesUsingRomFileName(users->Strings(u));
          // Two roms of a set under one name: the archive can hold one.
          if (!names.insert(zk::FoldCase(name)).second) {
            ++conflicts;
            break;
          }
          archive.Members.emplace_back(name,
                                       static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16)));
        }
      }
    }
    if (!archive.Members.empty()) archives.push_back(std::move(archive));
  }

  // Faults in one set in ten.
  std::mt19937 rng(11);
  int counter = 0;
  int faults[6] = {0, 0, 0, 0, 0, 0};
  std::vector<TArchive> extra;
  for (size_t a = 0; a < archives.size(); ++a) {
    if (rng() % 10 != 0) continue;
    TArchive& archive = archives[a];
    const zk::TGame* game =
        games->Objects(games->IndexOf(archive.Name.substr(0, archive.Name.size() - 4)));
    const int kind = static_cast<int>(rng() % 6);
    ++faults[kind];
    switch (kind) {
      case 0:  // a badly named archive
        archive.Name = "zz" + std::to_string(counter++) + ".zip";
        break;
      case 1:  // members under wrong names
        for (size_t m = 0; m < archive.Members.size() && m < 3; ++m)
          archive.Members[m].first = "wrong" + std::to_string(counter++) + ".bin";
        break;
      case 2: {  // a clone's roms in the clone's archive
        std::string cloneName;
        for (auto clone : game->Clones)
          if (clone.Key != game->Name) cloneName = clone.Key;
        if (cloneName.empty() || archive.Members.size() < 2) {
          --faults[kind];
          break;
        }
        TArchive clone{archive.Dir, cloneName + ".zip", {}, false};
        for (int m = 0; m < 3 && archive.Members.size() > 1; ++m) {
          clone.Members.push_back(archive.Members.back());
          archive.Members.pop_back();
        }
        extra.push_back(clone);
        break;
      }
      case 3: {  // roms in another set's archive
        TArchive& other = archives[(a + 1 + rng() % 50) % archives.size()];
        for (int m = 0; m < 2 && archive.Members.size() > 1; ++m) {
          auto member = archive.Members.back();
          archive.Members.pop_back();
          member.first = "x" + std::to_string(counter++) + "_" + member.first;
          other.Members.push_back(member);
        }
        break;
      }
      case 4:  // unknown members (joined to their archive below)
        for (int m = 0; m < 2; ++m) {
          TArchive junk{archive.Dir, archive.Name, {}, true};
          junk.Members.emplace_back("junk" + std::to_string(counter++) + ".bin",
                                    static_cast<std::uint32_t>(rng()));
          extra.push_back(junk);
        }
        break;
      case 5:  // a second copy in the later directory
        archive.Dir = "1";
        extra.push_back(archive);
        extra.back().Dir = "2";
        break;
    }
  }
  // Unknown members join their archive; the rest are archives of their own.
  for (TArchive& e : extra) {
    if (e.Junk) {
      for (TArchive& a : archives)
        if (a.Name == e.Name && a.Dir == e.Dir) a.Members.push_back(e.Members[0]);
      continue;
    }
    archives.push_back(e);
  }
  fs::create_directories(dir1);
  fs::create_directories(dir2);
  size_t members = 0;
  std::uintmax_t bytes = 0;
  for (const TArchive& archive : archives) {
    std::vector<std::pair<std::string, std::string>> data;
    for (const auto& [name, crc] : archive.Members) data.emplace_back(name, DataWithCrc(crc));
    members += data.size();
    const std::string zip = zkbench::StoredZip(data, zkbench::kMadeOnUnix, 20);
    bytes += zip.size();
    std::ofstream((archive.Dir == "1" ? dir1 : dir2) + "/" + archive.Name, std::ios::binary) << zip;
  }
  std::printf(
      "gen       archives=%zu members=%zu MiB=%.0f faults: badly-named=%d wrong-names=%d "
      "clone-archives=%d other-set=%d unknown=%d second-copy=%d; same-name roms of one set "
      "left out=%d\n",
      archives.size(), members, static_cast<double>(bytes) / (1 << 20), faults[0], faults[1],
      faults[2], faults[3], faults[4], faults[5], conflicts);
  return 0;
}

// --- audit and repair ---------------------------------------------------------

struct TStart {
  std::unique_ptr<zk::TGamesList> Games;
  std::unique_ptr<zk::TPathsList> Paths;
  double Seconds;
};

TStart Start(const std::string& app, const std::string& dir1, const std::string& dir2) {
  const auto t0 = Clock::now();
  TStart start{LoadGames(app), std::make_unique<zk::TPathsList>(), 0};
  start.Paths->AddPath(dir1);
  start.Paths->AddPath(dir2);
  start.Paths->ScanRoms(*start.Games, false);
  start.Games->AnalyseRoms(start.Paths->ZipRomsByCrc);
  start.Seconds = Since(t0);
  return start;
}

int Audit(const std::string& app, const std::string& dir1, const std::string& dir2,
          const std::string& plan) {
  TStart start = Start(app, dir1, dir2);
  zk::TPathsList& paths = *start.Paths;
  paths.DeleteFiles = true;
  paths.DeleteRoms = true;
  double walk = 0, walkCpu = 0;
  // The walk ends where the rebuild from the caches begins.
  const auto t0 = Clock::now();
  const double cpu0 = CpuSeconds();
  paths.OnStatus = [&](const std::string& text) {
    if (text != "Reading current roms files ...") return;
    walk = Since(t0);
    walkCpu = CpuSeconds() - cpu0;
  };
  zk::TStrings fixOps, report;
  paths.Audit(*start.Games, fixOps, report);
  const double audit = Since(t0);
  const double auditCpu = CpuSeconds() - cpu0;
  zk::SaveToFile(fixOps, plan);
  std::printf(
      "audit     start_s=%.3f audit_s=%.3f (walk %.3f, rebuild %.3f) cpu_s=%.3f (walk %.3f, "
      "rebuild %.3f) lines=%d report=%d peak_MiB=%.1f\n",
      start.Seconds, audit, walk, audit - walk, auditCpu, walkCpu, auditCpu - walkCpu,
      fixOps.Count(), report.Count(), PeakMiB());
  return 0;
}

int Repair(const std::string& app, const std::string& dir1, const std::string& dir2,
           const std::string& plan) {
  TStart start = Start(app, dir1, dir2);
  zk::TPathsList::AskYesNo = [](const std::string&) { return true; };
  int warnings = 0;
  zk::TPathsList::ShowWarningBox = [&](const std::string& text) {
    if (++warnings <= 3) std::fprintf(stderr, "warning: %s\n", text.c_str());
  };
  zk::TStrings fixOps;
  zk::LoadFromFile(fixOps, plan);
  start.Paths->DeleteRoms = true;
  const auto t0 = Clock::now();
  const double cpu0 = CpuSeconds();
  // Where the time goes: the lines (extractions, the judging of every
  // change), the archive writes, the caches and the rebuild.
  double writing = -1, rebuild = -1;
  start.Paths->OnStatus = [&](const std::string& text) {
    if (text == "Writing archives ..." && writing < 0) writing = Since(t0);
    if (text == "Reading current roms files ...") rebuild = Since(t0);
  };
  const zk::TRepairResult result = start.Paths->Repair(*start.Games, fixOps);
  const double total = Since(t0);
  if (writing < 0) writing = rebuild;
  std::printf(
      "repair    lines=%d time_s=%.3f (lines %.3f, archives and caches %.3f, rebuild %.3f) "
      "cpu_s=%.3f result=%s warnings=%d peak_MiB=%.1f\n",
      fixOps.Count(), total, writing, rebuild - writing, total - rebuild, CpuSeconds() - cpu0,
      result == zk::TRepairResult::Done ? "done" : "incomplete", warnings, PeakMiB());
  return 0;
}

// --- the reference --------------------------------------------------------------

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A member name as Info-ZIP's patterns take it: "/" separators, the
// wildcard characters escaped.
std::string Pattern(std::string name) {
  std::string out;
  for (char c : name) {
    if (c == '\\') c = '/';
    if (c == '[' || c == ']' || c == '*' || c == '?') out += '\\';
    out += c;
  }
  return out;
}

int Reference(const std::string& plan, const std::string& work, const std::string& script) {
  zk::TStrings lines;
  zk::LoadFromFile(lines, plan);
  std::ofstream out(script);
  const std::string w = work.back() == '/' ? work : work + "/";
  out << "#!/bin/bash\n# The archive changes of " << plan << ", with Info-ZIP's tools.\n"
      << "mkdir -p " << Quote(w) << "\n";
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines.Strings(i);
    auto f = [&](int n) { return zk::ExtractA4Field(line, n); };
    const std::string keyword = f(1);
    if (keyword == "extractrom") {
      const std::string bare = zk::ExtractName(f(3));
      out << "rm -f " << Quote(w + bare) << "; unzip -qq -o -j -C " << Quote(f(2)) << " "
          << Quote(Pattern(f(3))) << " -d " << Quote(w) << "\n";
    } else if (keyword == "zipfile") {
      const std::string source = zk::ExtractName(f(2));
      const std::string name = f(4);
      if (source != name) out << "mv " << Quote(w + source) << " " << Quote(w + name) << "; ";
      out << "zip -q -9 -j " << Quote(f(3)) << " " << Quote(w + name);
      if (source != name) out << "; mv " << Quote(w + name) << " " << Quote(w + source);
      out << "\n";
    } else if (keyword == "deleterom") {
      out << "zip -q -d " << Quote(f(2)) << " " << Quote(Pattern(f(3))) << "\n";
    } else if (keyword == "deletefile") {
      const std::string path = f(2);
      out << "rm -f " << Quote(path.find('/') == std::string::npos ? w + path : path) << "\n";
    } else if (keyword == "renamefile") {
      out << "mv " << Quote(f(2)) << " " << Quote(f(3)) << "\n";
    } else if (keyword == "copyfile") {
      out << "cp " << Quote(f(2)) << " " << Quote(f(3)) << "\n";
    }
  }
  std::printf("reference lines=%d script=%s\n", lines.Count(), script.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 4 && args[0] == "gen") return Generate(args[1], args[2], args[3]);
    if (args.size() == 4 && args[0] == "start") {
      const TStart start = Start(args[1], args[2], args[3]);
      std::printf("start     time_s=%.3f archives=%d members=%d peak_MiB=%.1f\n", start.Seconds,
                  start.Paths->AllFiles.Count(), start.Paths->ZipRomsByCrc.Count(), PeakMiB());
      return 0;
    }
    if (args.size() == 5 && args[0] == "audit") return Audit(args[1], args[2], args[3], args[4]);
    if (args.size() == 5 && args[0] == "repair") return Repair(args[1], args[2], args[3], args[4]);
    if (args.size() == 4 && args[0] == "reference") return Reference(args[1], args[2], args[3]);
    std::fprintf(stderr, "usage: see the comment at the top of RepairBench.cpp\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
}

// A merge killed at many instants: between any two of its steps (at every
// status and progress report) and at timed instants that fall inside archive
// and cache writes. After each kill every archive opens and its members
// verify, every target archive holds what it held before or everything the
// merge gives it, and the next start's scan finds what a forced rescan
// finds; nothing is left in the work directory, and a merge run afterwards
// runs to its end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>

#include "GamesInDirs.h"
#include "SmallGames.h"
#include "roms/PathsList.h"
#include "util/TextUtils.h"
#include "zip/ZipDirEntry.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Incompressible data of a given size, so that writing takes a while.
std::string Noise(std::mt19937& random, size_t size) {
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(random());
  return data;
}

// True when every member of the archive reads back with its CRC.
bool Verifies(const std::string& path) {
  int code = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!za) return false;
  bool ok = true;
  char buffer[1 << 14];
  for (zip_int64_t i = 0; ok && i < zip_get_num_entries(za, 0); ++i) {
    zip_file_t* member = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
    if (!member) {
      ok = false;
      break;
    }
    for (zip_int64_t n; (n = zip_fread(member, buffer, sizeof buffer)) != 0;)
      if (n < 0) {
        ok = false;
        break;
      }
    zip_fclose(member);
  }
  zip_discard(za);
  return ok;
}

// Ten sets of four roms; the collection holds two roms of the first six
// sets, in two directories; three dropped archives hold the rest, a rom of
// two sets among them.
struct MergeCrash : zktest::GamesInDirs {
  MergeCrash() : GamesInDirs("zk_merge_crash") {}
  std::map<std::string, std::string> data;  // rom name -> content
  Lines dirs;
  Lines drops;

  void SetUp() override {
    GamesInDirs::SetUp();
    TPathsList::WriteProbe = [](const std::string& d) { return fs::is_directory(d); };
    TPathsList::ShowErrorBox = [](const std::string& text) { ADD_FAILURE() << text; };
    TPathsList::ShowWarningBox = [](const std::string& text) { ADD_FAILURE() << text; };
    std::mt19937 random(7);
    for (int g = 0; g < 10; ++g) {
      const std::string name = "g" + std::to_string(g);
      TClone* clone = games->FindOrAddGame(name, "Game " + name)->AddClone(name, "Game " + name);
      for (int r = 0; r < 4; ++r) {
        const std::string rom = name + "r" + std::to_string(r) + ".bin";
        data[rom] = Noise(random, 6000 + 3500 * static_cast<size_t>((g + r) % 5));
        clone->AddRom(*games, CrcToText(zktest::Crc32Of(data[rom])), rom);
      }
    }
    // A rom of two sets.
    TClone* g9 = nullptr;
    games->Clones.Lookup("g9", g9);
    g9->AddRom(*games, CrcToText(zktest::Crc32Of(data["g0r3.bin"])), "shared.bin");
  }
  void TearDown() override {
    TPathsList::WriteProbe = nullptr;
    TPathsList::ShowErrorBox = nullptr;
    TPathsList::ShowWarningBox = nullptr;
    TPathsList::MergeBatchBytes = std::uint64_t{512} << 20;
    GamesInDirs::TearDown();
  }
  // A fresh copy of the collection and the drops.
  void MakeWorld() {
    for (const char* d : {"dir1/", "dir2/", "drops/"}) {
      fs::remove_all(dir + d);
      fs::create_directories(dir + d);
    }
    dirs = {dir + "dir1/", dir + "dir2/"};
    for (int g = 0; g < 6; ++g) {
      zktest::FixtureArchive archive;
      for (int r = 0; r < 2; ++r) {
        const std::string rom = "g" + std::to_string(g) + "r" + std::to_string(r) + ".bin";
        archive.Members.emplace_back(rom, data[rom]);
      }
      zktest::WriteFile(dirs[g % 2] + "g" + std::to_string(g) + ".zip", BuildZip(archive));
    }
    zktest::FixtureArchive drop[3];
    int n = 0;
    for (int g = 0; g < 10; ++g)
      for (int r = g < 6 ? 2 : 0; r < 4; ++r) {
        const std::string rom = "g" + std::to_string(g) + "r" + std::to_string(r) + ".bin";
        drop[n++ % 3].Members.emplace_back("new/" + rom, data[rom]);
      }
    drops.clear();
    for (int i = 0; i < 3; ++i) {
      drops.push_back(dir + "drops/d" + std::to_string(i) + ".zip");
      zktest::WriteFile(drops.back(), BuildZip(drop[i]));
    }
    for (const std::string& d : {games->WorkDir, games->AppDir})
      for (const auto& e : fs::directory_iterator(d)) fs::remove_all(e.path());
  }
  // A start: the directories scanned from their caches, the analysis.
  std::unique_ptr<TPathsList> Start(bool force = false) {
    auto paths = std::make_unique<TPathsList>();
    for (const std::string& d : dirs) paths->AddPath(d);
    paths->ScanRoms(*games, force);
    games->AnalyseRoms(paths->ZipRomsByCrc);
    return paths;
  }
  void Merge(TPathsList& paths) {
    TStrings zips;
    for (const std::string& d : drops) zips.Add(d);
    paths.MergeNewRoms(*games, zips);
  }
  // Every archive of the collection with its members, in order.
  std::map<std::string, Lines> Archives() const {
    std::map<std::string, Lines> out;
    for (const std::string& d : dirs)
      for (const auto& e : fs::directory_iterator(d))
        if (e.path().extension() == ".zip")
          out[e.path().string()] = zktest::ArchiveMembers(e.path().string());
    return out;
  }
  static Lines Model(const TPathsList& paths) {
    Lines out;
    for (auto member : paths.ZipRomsByName)
      out.push_back(member.Object->File->FullName() + ":" + member.Key + "=" + member.Object->Crc);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Runs the merge in a child process that dies when kill says so; true
  // when it was killed before its end.
  bool MergeKilled(const std::function<void(TPathsList&)>& arm) {
    auto paths = Start();
    const pid_t child = fork();
    if (child == 0) {
      arm(*paths);
      Merge(*paths);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status);
  }
  // What must hold after a kill, whatever the instant.
  void CheckAfterKill(const std::map<std::string, Lines>& before,
                      const std::map<std::string, Lines>& after, const std::string& where,
                      bool mergeAgain) {
    for (const auto& [path, members] : Archives()) {
      EXPECT_TRUE(Verifies(path)) << where << ": " << path;
      const bool asBefore = before.count(path) && before.at(path) == members;
      const bool asAfter = after.count(path) && after.at(path) == members;
      EXPECT_TRUE(asBefore || asAfter) << where << ": " << path << " is half-merged";
    }
    EXPECT_TRUE(fs::is_empty(games->WorkDir)) << where;  // members never pass through files
    const Lines started = Model(*Start());
    EXPECT_EQ(started, Model(*Start(true))) << where << ": a cache was trusted wrongly";
    if (!mergeAgain) return;
    // A merge after the kill runs to its end.
    auto paths = Start();
    Merge(*paths);
    EXPECT_TRUE(fs::is_empty(games->WorkDir)) << where;
  }
};

TEST_F(MergeCrash, AKillAtAnyStepOrInstantLeavesArchivesWholeAndCachesHonest) {
  MakeWorld();
  const std::map<std::string, Lines> before = Archives();
  // An uninterrupted merge, counting its steps and timing it.
  int steps = 0;
  auto t0 = std::chrono::steady_clock::now();
  {
    auto paths = Start();
    paths->OnStatus = [&](const std::string&) { ++steps; };
    paths->OnProgress = [&](int) { ++steps; };
    Merge(*paths);
  }
  const auto duration = std::chrono::steady_clock::now() - t0;
  const std::map<std::string, Lines> after = Archives();
  ASSERT_EQ(after.size(), 10u);
  ASSERT_GT(steps, 30);

  int killed = 0;
  for (int k = 1; k <= steps; ++k) {
    MakeWorld();
    killed += MergeKilled([k](TPathsList& paths) {
      auto count = std::make_shared<int>(0);
      auto step = [count, k] {
        if (++*count == k) raise(SIGKILL);
      };
      paths.OnStatus = [step](const std::string&) { step(); };
      paths.OnProgress = [step](int) { step(); };
    });
    CheckAfterKill(before, after, "step " + std::to_string(k), k % 3 == 0);
  }
  EXPECT_EQ(killed, steps);

  // Timed kills: a timer's signal ends the process wherever it is.
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
  for (int i = 1; i <= 12; ++i) {
    MakeWorld();
    const long at = std::max<long>(1, static_cast<long>(micros) * i / 12);
    MergeKilled([at](TPathsList&) {
      signal(SIGALRM, SIG_DFL);
      itimerval timer{};
      timer.it_value.tv_sec = at / 1000000;
      timer.it_value.tv_usec = at % 1000000;
      setitimer(ITIMER_REAL, &timer, nullptr);
    });
    CheckAfterKill(before, after, "instant " + std::to_string(at) + " us", true);
  }
}

}  // namespace
}  // namespace zk

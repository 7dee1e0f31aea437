// A repair killed at many different instants: a child process runs a real
// audit and repair and is killed (SIGKILL) at the k-th report of its
// progress, or after a random delay; afterwards no rom the database knows
// is lost, every archive opens and its every member verifies, a normal start
// shows the same availability as a forced Refresh, and a repair started
// again finishes the work.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "RandomCollection.h"
#include "RomWorld.h"
#include "ZipFixture.h"
#include "roms/ArchiveStamps.h"
#include "roms/PathsList.h"
#include "zip/ZipMaster.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// The collection of every run: a larger database so that the repair has
// many lines, stages and archives.
constexpr unsigned kSeed = 7;
constexpr int kSets = 40;

struct RepairCrash : testing::Test {
  std::string base = zktest::FreshDir("zk_repair_crash");
  fs::path previous = fs::current_path();
  zktest::Generated collection = zktest::Generator(kSeed, kSets).Make();
  std::set<std::string> readOnly;
  int killedInside = 0;   // kills that fell inside the repair
  int killedWriting = 0;  // archive writes left half-way

  void SetUp() override {
    TPathsList::WriteProbe = [this](const std::string& d) {
      return fs::is_directory(d) && !readOnly.count(d);
    };
    TPathsList::AskYesNo = [](const std::string&) { return true; };
    TZipMaster::ShowMessageBox = [](const std::string&) {};
  }
  void TearDown() override {
    TPathsList::WriteProbe = nullptr;
    TPathsList::AskYesNo = nullptr;
    TPathsList::ShowErrorBox = nullptr;
    TPathsList::ShowWarningBox = nullptr;
    TZipMaster::ShowMessageBox = nullptr;
    fs::current_path(previous);
  }

  struct Run {
    std::string Dir;
    std::map<std::string, std::string> Dirs;
    std::vector<std::string> Ordered;  // the rom directories in list order
    std::unique_ptr<TGamesList> Games;
    std::unique_ptr<TPathsList> Paths;
  };
  // A fresh copy of the collection, its database, and a first start.
  Run Fresh(const std::string& name) {
    Run run;
    run.Dir = base + name + "/";
    fs::remove_all(run.Dir);
    fs::create_directories(run.Dir + "app");
    fs::create_directories(run.Dir + "work");
    run.Dirs = zktest::WriteCollection(collection, run.Dir);
    readOnly = {run.Dirs["R"]};
    for (const std::string& d : collection.DirOrder) run.Ordered.push_back(run.Dirs[d]);
    Start(run, true);
    return run;
  }
  // A start of the program on the run's directories: a new database and
  // rom directory list, scanned (forced: a Refresh).
  void Start(Run& run, bool force) {
    run.Paths.reset();
    run.Games = std::make_unique<TGamesList>(run.Dir + "app", run.Dir + "work");
    zktest::AddGames(*run.Games, collection.Games);
    run.Paths = std::make_unique<TPathsList>();
    for (const std::string& d : run.Ordered) run.Paths->AddPath(d);
    run.Paths->ScanRoms(*run.Games, force);
    run.Games->AnalyseRoms(run.Paths->ZipRomsByCrc);
  }
  // Audit and repair with both options; killed when the repair's progress
  // and status reports reach killAt (0: never).
  static void AuditAndRepair(Run& run, long killAt, long* reports = nullptr,
                             long* auditMicros = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    run.Paths->DeleteFiles = true;
    run.Paths->DeleteRoms = true;
    TStrings fixOps, lines;
    run.Paths->Audit(*run.Games, fixOps, lines);
    if (auditMicros)
      *auditMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - t0)
                         .count();
    long count = 0;
    auto report = [&] {
      if (++count == killAt) ::kill(::getpid(), SIGKILL);
    };
    run.Paths->OnProgress = [&](int) { report(); };
    run.Paths->OnStatus = [&](const std::string&) { report(); };
    run.Paths->Repair(*run.Games, fixOps);
    run.Paths->OnProgress = nullptr;
    run.Paths->OnStatus = nullptr;
    if (reports) *reports = count;
  }
  // Runs AuditAndRepair in a child process, killed at killAt reports or
  // after delay; returns whether it was killed.
  // reports receives the repair's report count, auditMicros how long the
  // child took to reach the repair.
  bool InChild(Run& run, long killAt, std::chrono::microseconds delay, long* reports = nullptr,
               long* auditMicros = nullptr) {
    const std::string countFile = run.Dir + "reports";
    const pid_t child = ::fork();
    if (child == 0) {
      long count = 0, micros = 0;
      AuditAndRepair(run, killAt, &count, &micros);
      zktest::WriteFile(countFile, std::to_string(count) + " " + std::to_string(micros));
      ::_exit(0);
    }
    if (delay.count() > 0) {
      std::this_thread::sleep_for(delay);
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::istringstream counted(zktest::ReadFile(countFile));
    long count = 0, micros = 0;
    counted >> count >> micros;
    if (reports) *reports = count;
    if (auditMicros) *auditMicros = micros;
    return WIFSIGNALED(status);
  }

  std::set<std::string> KnownCrcsOnDisk(const Run& run) {
    std::set<std::string> crcs;
    TZipMaster zip;
    for (const std::string& d : run.Ordered)
      for (const TArchiveStamp& archive : ListArchives(d)) {
        zip.SetZipFileName(d + archive.Name);
        for (int e = 0; e < zip.EntryCount(); ++e) {
          const std::string crc = CrcToText(zip.Entries()[static_cast<size_t>(e)].Crc32);
          TRom* rom = nullptr;
          if (crc != kNoDumpCrc && run.Games->Roms.Lookup(crc, rom)) crcs.insert(crc);
        }
        zip.ErrCode = 0;
      }
    return crcs;
  }
  // Every archive opens with its consistency checked, and every member's
  // data matches its CRC.
  static std::string ArchivesVerify(const Run& run) {
    std::string failures;
    for (const std::string& d : run.Ordered)
      for (const TArchiveStamp& archive : ListArchives(d)) {
        int code = 0;
        zip_t* za = zip_open((d + archive.Name).c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &code);
        if (!za) {
          failures += archive.Name + " does not open\n";
          continue;
        }
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
          zip_file_t* member = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
          char buffer[4096];
          zip_int64_t n = member ? 1 : -1;
          while (n > 0) n = zip_fread(member, buffer, sizeof buffer);
          if (n < 0) failures += archive.Name + " member " + std::to_string(i) + " is damaged\n";
          if (member) zip_fclose(member);
        }
        zip_discard(za);
      }
    return failures;
  }
  // The availability the analysis gives: the state of every game and rom.
  static std::string Availability(const Run& run) {
    std::string text;
    for (auto game : *run.Games)
      text += game.Key + (game.Object->Complete ? " complete" : "") +
              (game.Object->SomeAvailable ? " some" : "") + "\n";
    for (auto rom : run.Games->Roms)
      text += rom.Key + " " + std::to_string(rom.Object->Status) + "\n";
    return text;
  }

  // Kills the repair at one instant and checks what it left.
  void KillAndCheck(const std::string& name, long killAt, std::chrono::microseconds delay) {
    Run run = Fresh(name);
    const std::set<std::string> known = KnownCrcsOnDisk(run);
    const auto readOnlyBefore = zktest::Snapshot(run.Dirs["R"]);
    const bool killed = InChild(run, killAt, delay);
    SCOPED_TRACE(name);
    // Where the kill fell: inside the repair (its directories noted as
    // changing), and
    // among the archive writes (a new archive not yet in place).
    if (killed && fs::exists(run.Dir + "app/changing-dirs.txt")) ++killedInside;
    for (const std::string& d : run.Ordered)
      for (const auto& e : fs::directory_iterator(d))
        if (e.path().filename().string().rfind(".zk-edit-", 0) == 0) ++killedWriting;
    // No rom lost; every archive whole.
    Start(run, false);  // a normal start
    const std::set<std::string> after = KnownCrcsOnDisk(run);
    for (const std::string& crc : known) EXPECT_TRUE(after.count(crc)) << "lost " << crc;
    EXPECT_EQ(ArchivesVerify(run), "");
    EXPECT_EQ(zktest::Snapshot(run.Dirs["R"]), readOnlyBefore);
    // The normal start saw what a Refresh sees.
    const std::string normal = Availability(run);
    Start(run, true);
    EXPECT_EQ(normal, Availability(run));
    // A repair started again finishes the work.
    AuditAndRepair(run, 0);
    TStrings fixOps, lines;
    run.Paths->Audit(*run.Games, fixOps, lines);
    EXPECT_EQ(fixOps.Count(), 0) << (fixOps.Count() ? fixOps.Strings(0) : "");
    for (const std::string& crc : known) EXPECT_TRUE(KnownCrcsOnDisk(run).count(crc));
    if (!HasFailure()) fs::remove_all(run.Dir);
  }
};

TEST_F(RepairCrash, KilledAtEveryStageOfItsWorkLosesNothing) {
  // An unkilled run tells how many reports a repair makes.
  Run dry = Fresh("dry");
  long reports = 0;
  ASSERT_FALSE(InChild(dry, 0, std::chrono::microseconds(0), &reports));
  ASSERT_GT(reports, 20);
  // Spread over every report: lines, stage writes, the caches at the end.
  const long step = std::max(1L, reports / 40);
  for (long k = 1; k <= reports; k += step) KillAndCheck("at" + std::to_string(k), k, {});
  EXPECT_GE(killedInside, 30);
  RecordProperty("reports", static_cast<int>(reports));
}

TEST_F(RepairCrash, KilledAfterRandomDelaysLosesNothing) {
  // Delays spread over the repair's part of an unkilled run.
  Run dry = Fresh("timed");
  long auditMicros = 0;
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_FALSE(InChild(dry, 0, std::chrono::microseconds(0), nullptr, &auditMicros));
  const long span =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  std::mt19937 rng(kSeed);
  for (int i = 0; i < 20; ++i) {
    const auto delay =
        std::uniform_int_distribution<long>(auditMicros, std::max(auditMicros + 1, span))(rng);
    KillAndCheck("after" + std::to_string(delay), 0, std::chrono::microseconds(delay));
  }
  RecordProperty("killedInside", killedInside);
  RecordProperty("killedWriting", killedWriting);
}

}  // namespace
}  // namespace zk

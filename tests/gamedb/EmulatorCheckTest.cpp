/*
 * Checks ReadMameVersion. It runs the executable with "/?", or with "-help" when the old option is
 * refused, and keeps the first output line up to its first dash, trimmed and with runs of blanks
 * made single. It also stores the executable's directory in MameDir. Missing paths, directories
 * and a MAME32 executable are rejected without running anything, and an empty answer throws
 * EListIndexError. Whatever the outcome, the work files temp.txt and temp.bat must be gone
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "GamesInDirs.h"
#include "TestEnv.h"
#include "ZipFixture.h"
#include "gamedb/GamesList.h"
#include "util/Errors.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

struct EmulatorCheck : zktest::GamesInDirs {
  EmulatorCheck() : GamesInDirs("zk_emulator_check") {}
  // Both files sit under the fixture's work directory; each test checks them after success,
  // failure and a throw alike.
  bool WorkFilesGone() const {
    return !fs::exists(dir + "work/temp.txt") && !fs::exists(dir + "work/temp.bat");
  }
};

TEST_F(EmulatorCheck, ReadsTheVersionBeforeTheFirstDash) {
  struct Case {
    const char* firstLine;
    const char* version;
  };
  // Second case traced: the leading blanks are dropped, the run of blanks between the words
  // becomes one, and the text stops before " \t-", giving "M.A.M.E. v0.37". With no dash, as in
  // the last two cases, the whole line is kept.
  const Case cases[] = {
      {"M.A.M.E. v0.36b5 - Multiple Arcade Machine Emulator", "M.A.M.E. v0.36b5"},
      {"  M.A.M.E.   v0.37  \t- x - y", "M.A.M.E. v0.37"},
      {"MAME v0.251 (unknown)", "MAME v0.251 (unknown)"},
      {"\tplain   version\r", "plain version"},
  };
  zktest::FakeEmulator mame(dir + "emu dir/");
  games->MameExe = mame.Path();
  std::vector<std::string> status;
  games->OnStatus = [&](const std::string& text) { status.push_back(text); };
  for (const Case& c : cases) {
    mame.Answer("/?", std::string(c.firstLine) + "\nsecond line\n");
    ASSERT_TRUE(games->ReadMameVersion()) << c.firstLine;
    EXPECT_EQ(games->MameVersion, c.version);
    EXPECT_EQ(games->MameDir, dir + "emu dir/");
    EXPECT_TRUE(WorkFilesGone());
  }
  EXPECT_EQ(status.front(), "Getting mame version...");
}

TEST_F(EmulatorCheck, FallsBackToHelpWhenTheEmulatorRefusesTheOldOption) {
  zktest::FakeEmulator mame(dir);
  mame.RefuseOldOptions();
  mame.Answer("-help", "MAME v0.251 (unknown)\nCopyright Nicola Salmoria\n");
  games->MameExe = mame.Path();
  ASSERT_TRUE(games->ReadMameVersion());
  EXPECT_EQ(games->MameVersion, "MAME v0.251 (unknown)");
  EXPECT_EQ(mame.Calls(), (std::vector<std::string>{"/?", "-help"}));
  // A failing run (exit status 1) with no output makes the read return false rather than throw.
  mame.Answer("-help", "", 1);
  EXPECT_FALSE(games->ReadMameVersion());
  EXPECT_TRUE(WorkFilesGone());
}

TEST_F(EmulatorCheck, RefusesMissingFilesAndMame32) {
  games->MameExe = dir + "missing";
  EXPECT_FALSE(games->ReadMameVersion());
  games->MameExe = dir;  // a directory is not an executable
  EXPECT_FALSE(games->ReadMameVersion());
  zktest::FakeEmulator mame32(dir, "MAME32.EXE");
  mame32.Answer("/?", "MAME32 v0.36\n");
  games->MameExe = mame32.Path();
  EXPECT_FALSE(games->ReadMameVersion());
  // The file name alone rejects it: the fake emulator records no call.
  EXPECT_TRUE(mame32.Calls().empty());
}

TEST_F(EmulatorCheck, AnEmptyAnswerIsAnIndexErrorAfterCleanup) {
  zktest::FakeEmulator mame(dir);
  mame.Answer("/?", "");
  games->MameExe = mame.Path();
  EXPECT_THROW(games->ReadMameVersion(), EListIndexError);
  EXPECT_TRUE(WorkFilesGone());
}

}  // namespace
}  // namespace zk

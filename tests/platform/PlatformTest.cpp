/*
 * Tests PrepareWorkDirs and RunAndWait. PrepareWorkDirs derives the work, application and
 * configuration directories from the home directory and XDG variables, creates them, and forces
 * the work directory to be private and owned by the user. RunAndWait starts a program from an
 * argument vector, with optional output files and a working directory. It returns the exit code,
 * or kNotRun when it does not wait or cannot start the program, and raises OnRestoreMainWindow
 * whenever the program was started.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestEnv.h"
#include "ZipFixture.h"
#include "platform/ProcessRunner.h"
#include "platform/WorkDirs.h"
#include "util/Errors.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

TEST(WorkDirs, CreatedUnderTheXdgDirectoriesWithAPrivateWorkDir) {
  zktest::ScopedHome home("zk_home_dirs");
  const TWorkDirs dirs = PrepareWorkDirs();
  EXPECT_EQ(dirs.WorkDir, home.Dir() + "/.cache/zelkovane/work/");
  EXPECT_EQ(dirs.AppDir, home.Dir() + "/.local/share/zelkovane/");
  EXPECT_EQ(dirs.ConfigDir, home.Dir() + "/.config/zelkovane/");
  EXPECT_TRUE(fs::is_directory(dirs.AppDir));
  // Only the owner may read, write or enter the work directory (mode 0700).
  EXPECT_EQ(fs::status(dirs.WorkDir).permissions() & fs::perms::all, fs::perms::owner_all);
  // An existing work directory open to others is made private again.
  fs::permissions(dirs.WorkDir, fs::perms::all);
  // A second call on an existing directory resets its permissions rather than accepting them.
  PrepareWorkDirs();
  EXPECT_EQ(fs::status(dirs.WorkDir).permissions() & fs::perms::all, fs::perms::owner_all);
  // XDG_CACHE_HOME replaces ~/.cache as the parent of the work directory.
  setenv("XDG_CACHE_HOME", (home.Dir() + "/cache").c_str(), 1);
  EXPECT_EQ(PrepareWorkDirs().WorkDir, home.Dir() + "/cache/zelkovane/work/");
}

TEST(WorkDirs, RefusesAWorkDirThatIsALinkOrAnotherUsers) {
  zktest::ScopedHome home("zk_home_refusals");
  const std::string work = home.Dir() + "/.cache/zelkovane/work";
  fs::create_directories(home.Dir() + "/elsewhere");
  fs::create_directories(home.Dir() + "/.cache/zelkovane");
  // A symbolic link at the work path is refused even though it points to a real directory.
  fs::create_directory_symlink(home.Dir() + "/elsewhere", work);
  EXPECT_THROW(PrepareWorkDirs(), EZkError);
  fs::remove(work);
  fs::create_directory(work);
  if (::getuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
  // getuid() + 1 is simply some other user; a group of -1 leaves the group unchanged.
  ASSERT_EQ(::chown(work.c_str(), ::getuid() + 1, static_cast<gid_t>(-1)), 0);
  try {
    PrepareWorkDirs();
    FAIL() << "accepted another user's work directory";
  } catch (const EZkError& e) {
    EXPECT_NE(std::string(e.what()).find("belongs to another user"), std::string::npos);
  }
}

TEST(RunAndWait, ReturnsTheExitCodeAndRedirectsStandardOutput) {
  const std::string dir = zktest::FreshDir("zk_run_and_wait");
  int restored = 0;
  OnRestoreMainWindow = [&] { ++restored; };
  // The third argument holds the standard output file, the standard error file and the working
  // directory; empty parts leave that setting alone.
  EXPECT_EQ(RunAndWait({"sh", "-c", "echo out; echo err >&2; exit 3"}, TWaitMode::Wait,
                       TWindowMode::Minimized, {dir + "out.txt", dir + "err.txt", {}}),
            3);
  EXPECT_EQ(zktest::ReadFile(dir + "out.txt"), "out\n");
  EXPECT_EQ(zktest::ReadFile(dir + "err.txt"), "err\n");
  EXPECT_EQ(RunAndWait({"sh", "-c", "pwd"}, TWaitMode::Wait, TWindowMode::Normal,
                       {dir + "pwd.txt", {}, dir}),
            0);
  // pwd prints the path without a trailing slash, so dir is cut by its last character. canonical
  // resolves any links in the scratch path before comparing.
  EXPECT_EQ(fs::path(zktest::ReadFile(dir + "pwd.txt").substr(0, dir.size() - 1)),
            fs::canonical(dir));
  // Arguments reach the program as they are: no shell in between.
  EXPECT_EQ(RunAndWait({"sh", "-c", "[ \"$1\" = 'a b \"c\"' ]", "x", "a b \"c\""}, TWaitMode::Wait,
                       TWindowMode::Normal),
            0);
  // Each of the three waited runs restored the window once.
  EXPECT_EQ(restored, 3);
  // Started but not waited for: -10000, and the window is still restored.
  EXPECT_EQ(RunAndWait({"true"}, TWaitMode::NoWait, TWindowMode::Normal), kNotRun);
  EXPECT_EQ(restored, 4);
  // Not started: -10000, and the window is not restored.
  EXPECT_EQ(RunAndWait({dir + "no-such-program"}, TWaitMode::Wait, TWindowMode::Normal), kNotRun);
  EXPECT_EQ(restored, 4);
  // A child killed by SIGTERM is reported as 128 plus the signal number, as shells do.
  EXPECT_EQ(RunAndWait({"sh", "-c", "kill -TERM $$"}, TWaitMode::Wait, TWindowMode::Normal),
            128 + 15);
  OnRestoreMainWindow = nullptr;
}

}  // namespace
}  // namespace zk

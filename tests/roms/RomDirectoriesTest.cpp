/*
 * Tests TPathsList's handling of rom directories: whether a directory counts as read-only, how the
 * rom path is read from mame.cfg or mame.ini, which directory a file is written to, and how
 * progress is turned into a percentage. The fixture replaces the static WriteProbe and
 * MameIniPlaces hooks in SetUp and clears them in TearDown, so no replacement carries over into
 * another test. The two WriteProbe tests use TEST instead of the fixture, so they run with
 * whatever probe the class has when no hook is set.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "TestEnv.h"
#include "ZipFixture.h"
#include "roms/PathsList.h"
#include "util/Errors.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// Directories named in readOnly count as read-only, whoever runs the tests.
struct RomDirectories : testing::Test {
  std::string dir = zktest::FreshDir("zk_rom_directories");
  std::set<std::string> readOnly;
  TPathsList paths;
  void SetUp() override {
    TPathsList::WriteProbe = [this](const std::string& d) {
      // Entries of readOnly must carry the trailing slash, because AddPath stores names that way,
      // as the missing directory's name shows.
      return fs::is_directory(d) && !readOnly.count(d);
    };
    // The machine's own /etc/mame/mame.ini stays out of the tests.
    TPathsList::MameIniPlaces = [](const std::string& mameDir) {
      // Only the emulator directory and HOME's .mame are searched. Together with ScopedHome, this
      // keeps the results independent of the machine.
      return std::vector<std::string>{mameDir + "mame.ini",
                                      std::string(std::getenv("HOME")) + "/.mame/mame.ini"};
    };
  }
  void TearDown() override {
    TPathsList::WriteProbe = nullptr;
    TPathsList::MameIniPlaces = nullptr;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < paths.Count(); ++i) names.push_back(paths.Strings(i));
    return names;
  }
};

TEST(WriteProbe, AMissingDirectoryIsReadOnlyAndAnExistingOneWritable) {
  const std::string dir = zktest::FreshDir("zk_write_probe");
  TPathsList paths;
  EXPECT_FALSE(paths.AddPath(dir)->ReadOnly);
  EXPECT_TRUE(paths.AddPath(dir + "missing")->ReadOnly);
  // Probing must not create anything: the existing directory is still empty afterwards, so neither
  // the probe nor AddPath leaves a test file behind.
  EXPECT_EQ(paths.Strings(1), dir + "missing/");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
}

TEST(WriteProbe, AReadOnlyMountIsReadOnlyEvenForRoot) {
  const std::string dir = zktest::FreshDir("zk_read_only_mount");
  const std::string mount =
      "mount -t tmpfs -o ro,size=64k zelkovane-test '" + dir + "' 2>/dev/null";
  // Mounting needs privileges the test run may lack, so the test is skipped rather than failed.
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "no read-only mount can be made here";
  TPathsList paths;
  const bool readOnly = paths.AddPath(dir)->ReadOnly;
  // The flag is read while the mount is in place, and the directory is unmounted before the check,
  // so a failed check still leaves nothing mounted.
  EXPECT_EQ(std::system(("umount '" + dir + "'").c_str()), 0);
  EXPECT_TRUE(readOnly);
}

TEST_F(RomDirectories, ReadRomPathFromMameCfg) {
  zktest::ScopedHome home("zk_rom_directories_cfg_home");
  struct Case {
    const char* what;
    std::string cfg;  // empty: no mame.cfg
    std::vector<std::string> dirs;
  };
  const std::string mame = dir + "mame/";
  const std::string other = dir + "other/";
  const Case cases[] = {
      {"no mame.cfg", "", {mame + "roms/", mame}},
      {"one space before =", "x=1\r\nrompath =roms;" + other + "\r\n", {mame + "roms/", other}},
      {"key in capitals", "ROMPATH =roms\r\n", {mame + "roms/"}},
      {"no space before =", "rompath=roms\r\n", {}},
      {"two spaces before =", "rompath  =roms\r\n", {}},
      {"dot comes last", "rompath =.;roms\r\n", {mame + "roms/", mame}},
      {"an empty element ends the list", "rompath =roms;;" + other + "\r\n", {mame + "roms/"}},
      {"blanks around entries",
       "rompath =  roms  ;  sub   dir \r\n",
       {mame + "roms/", mame + "sub dir/"}},
  };
  // The rules shown: the key is matched in any case and must be followed by exactly one space
  // before "=". Relative entries lie under the emulator directory, "." is moved to the end, an
  // empty element ends the list, and blanks around entries are trimmed. The list is replaced on
  // each call, and roms/ is created every time.
  for (const Case& c : cases) {
    fs::remove_all(mame);
    fs::create_directories(mame);
    if (!c.cfg.empty()) zktest::WriteFile(mame + "mame.cfg", c.cfg);
    // For "no mame.cfg" this gives ";<mame>roms/;<mame>;": a leading ";" and then each directory
    // followed by ";".
    std::string expectedText = ";";
    for (const std::string& d : c.dirs) expectedText += d + ";";
    EXPECT_EQ(paths.ReadRomPath(mame), expectedText) << c.what;
    EXPECT_EQ(Names(), c.dirs) << c.what;
    EXPECT_TRUE(fs::is_directory(mame + "roms")) << c.what;
  }
}

TEST_F(RomDirectories, ReadRomPathFromMameIniWhenThereIsNoMameCfg) {
  zktest::ScopedHome home("zk_rom_directories_home");
  const std::string mame = dir + "usr-games/";
  fs::create_directories(mame);
  fs::create_directories(home.Dir() + "/.mame");
  zktest::WriteFile(home.Dir() + "/.mame/mame.ini",
                    "# paths\nhomepath .\nrompath   $HOME/mame/roms;/usr/share/games/mame/roms\n");
  // Here the key is followed by blanks instead of " =", $HOME is expanded, and the absolute entry
  // is kept as written, with a slash added.
  EXPECT_EQ(paths.ReadRomPath(mame), ";" + home.Dir() + "/mame/roms/;/usr/share/games/mame/roms/;");
  EXPECT_FALSE(fs::exists(mame + "roms"));  // the emulator's directory is left alone
}

TEST_F(RomDirectories, FindTargetPathPrefersTheWritableDirectoryHoldingTheFile) {
  readOnly.insert(dir + "a/");
  for (const char* d : {"a", "b", "c"}) fs::create_directories(dir + d);
  TPath* a = paths.AddPath(dir + "a");
  TPath* b = paths.AddPath(dir + "b");
  TPath* c = paths.AddPath(dir + "c");
  EXPECT_TRUE(a->ReadOnly);
  a->FindOrAddFile("x.zip");
  c->FindOrAddFile("X.zip");
  // x.zip is in read-only a and, spelled X.zip, in writable c, so c wins and names match in any
  // case. y.zip is nowhere, so the first writable directory, b, is chosen.
  EXPECT_EQ(paths.FindTargetPath("x.zip"), c);
  EXPECT_EQ(paths.FindTargetPath("y.zip"), b);
  TPathsList none;
  readOnly.insert(dir + "b/");
  none.AddPath(dir + "a");
  none.AddPath(dir + "b");
  // With every directory read-only there is no target, and the search throws instead of returning
  // null.
  EXPECT_THROW(none.FindTargetPath("y.zip"), EZkError);
}

TEST_F(RomDirectories, DoProgressTruncatesAndTreatsAZeroMaximumAsDone) {
  std::vector<int> seen;
  paths.OnProgress = [&](int p) { seen.push_back(p); };
  // A maximum of 0 counts as done (100), 1 of 3 truncates to 33, and 99 of 100 stays 99.
  paths.DoProgress(5, 0);
  paths.DoProgress(1, 3);
  paths.DoProgress(99, 100);
  EXPECT_EQ(seen, (std::vector<int>{100, 33, 99}));
}

}  // namespace
}  // namespace zk

// zelkovane-cli driven as a user's scripts drive it: a process per run, a
// private HOME, a fake emulator.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "AppWorld.h"
#include "RomWorld.h"
#include "ZipFixture.h"

namespace {

namespace fs = std::filesystem;
using zktest::AppWorld;

// Status stays -1 when the process did not exit normally, for example when a signal killed it.
struct CliResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Shell single-quoting: each quote inside the text becomes '\'' (close, escaped quote, reopen).
// For example, it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct Cli : testing::Test {
  // The account is named after the running test, so each test gets its own HOME and files.
  AppWorld world{"zk_cli_" +
                 std::string(testing::UnitTest::GetInstance()->current_test_info()->name())};
  std::string Exe() const { return world.EmuDir + "mame"; }
  std::string Ini() const {
    return zktest::ReadFile(world.Dir + ".config/zelkovane/zelkovane.ini");
  }

  // Runs the program in HOME with args (already quoted) and input on stdin.
  CliResult Run(const std::string& args, const std::string& input = "") const {
    // Input goes through a file in HOME, and stdout and stderr are redirected to files there and
    // read back after the run.
    zktest::WriteFile(world.Dir + "stdin", input);
    const std::string command = "cd " + Quote(world.Dir) + " && " + Quote(ZK_CLI_PATH) + " " +
                                args + " <stdin >stdout 2>stderr";
    const int raw = std::system(command.c_str());
    // WEXITSTATUS is only valid after a normal exit, hence the WIFEXITED check.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, zktest::ReadFile(world.Dir + "stdout"),
            zktest::ReadFile(world.Dir + "stderr")};
  }
  // A first run that accepts the fake emulator.
  void Install() {
    // Accepting the emulator writes the settings and the caches that later runs start from.
    const CliResult first = Run("--emulator " + Quote(Exe()) + " status");
    ASSERT_EQ(first.Status, 0) << first.Err;
  }
};

// The list read from the emulator holds the BIOS set "neogeo", without roms
// here (so complete); the cache it is written to cannot keep a set without
// roms, so later runs count one set less.
const std::string kFirstStatus =
    "Version : M.A.M.E. v0.37b1\n"
    "Sets : 4\n"
    "Clones : 5\n"
    "Roms : 6\n"
    "Complete : 2\n"
    "Partly available : 1\n"
    "Missing : 1\n";
// The run after the cache is written: alpha, beta and gamma are the three sets. The four clones
// are each set counted with itself plus alphab. The six roms are the seven rom entries with the
// shared a1.bin counted once. beta is complete, alpha partly available and gamma missing.
const std::string kStatus =
    "Version : M.A.M.E. v0.37b1\n"
    "Sets : 3\n"
    "Clones : 4\n"
    "Roms : 6\n"
    "Complete : 1\n"
    "Partly available : 1\n"
    "Missing : 1\n";

TEST_F(Cli, FirstRunWelcomesCreatesTheSettingsAndAsksForTheEmulator) {
  // A first run needs the welcome text and an emulator given through --emulator.
  const CliResult run = Run("--emulator " + Quote(Exe()) + " status");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "Welcome to Zelkovane and thank you for using this software.\n"
            "Mame.exe : " +
                Exe() + "\n" + kFirstStatus);
  EXPECT_EQ(run.Err, "");
  // RomsPaths comes from mame.cfg's relative rompath, resolved against the emulator's directory
  // and stored with a leading ";".
  EXPECT_EQ(Ini(), "[Zelkovane]\nVersion=1.30\nMameExe=" + Exe() +
                       "\nMameVersion=M.A.M.E. v0.37b1\nRomsPaths=;" + world.EmuDir + "roms/;\n");

  // Nothing changed: not a word besides the answer.
  const CliResult later = Run("status");
  EXPECT_EQ(later.Status, 0) << later.Err;
  // Without the welcome or --emulator, the second run counts from the cache and so reports
  // kStatus.
  EXPECT_EQ(later.Out, "Mame.exe : " + Exe() + "\n" + kStatus);
}

TEST_F(Cli, AReplacedEmulatorVersionIsAnnouncedOnce) {
  Install();
  world.SetVersion("0.38");
  const std::string message =
      "A new mame version has been detected. Zelkovane will now look for new roms...\n";
  const CliResult changed = Run("status");
  EXPECT_EQ(changed.Status, 0) << changed.Err;
  // An rfind from position 0 finding the text at 0 means the output starts with the announcement.
  EXPECT_EQ(changed.Out.rfind(message, 0), 0u) << changed.Out;
  EXPECT_NE(Ini().find("MameVersion=M.A.M.E. v0.38\n"), std::string::npos);
  // The new version was stored in the settings by the previous run, so this run does not announce
  // it again.
  EXPECT_EQ(Run("status").Out.find(message), std::string::npos);
}

TEST_F(Cli, CancelInTheChooserAbandonsTheStart) {
  // --yes alone gives the chooser no path, so it cancels; the run still prints its fields and ends
  // with status 1.
  const CliResult run = Run("--yes status");
  EXPECT_EQ(run.Status, 1);
  // The command still runs, on an empty window.
  EXPECT_EQ(run.Out,
            "Welcome to Zelkovane and thank you for using this software.\n"
            "Mame.exe : \nVersion : \nSets : \nClones : \nRoms : \n"
            "Complete : 0\nPartly available : 0\nMissing : 0\n");
  EXPECT_EQ(run.Err,
            "Select a mame executable: cancelled (no answer given with --emulator PATH)\n");
  // Without an emulator, no RomsPaths line is written.
  EXPECT_EQ(Ini(), "[Zelkovane]\nVersion=1.30\nMameExe=\nMameVersion=\n");
  // The abandoned window still offers a change of emulator.
  const CliResult change = Run("emulator " + Quote(Exe()));
  EXPECT_EQ(change.Status, 0) << change.Err;
  EXPECT_NE(Ini().find("MameExe=" + Exe() + "\n"), std::string::npos);
}

TEST_F(Cli, AnIncorrectEmulatorIsRefusedAndTheChooserOpensAgain) {
  const std::string notMame = world.Dir + "notmame";
  // An executable that exits with status 3 does not pass the emulator check.
  zktest::WriteFile(notMame, "#!/bin/sh\nexit 3\n");
  fs::permissions(notMame, fs::perms::owner_all);
  const CliResult run = Run("--emulator " + Quote(notMame) + " status");
  EXPECT_EQ(run.Status, 1);
  // The chooser opens again after the error, with no answer left.
  EXPECT_EQ(run.Err,
            "Incorrect mame executable\n"
            "Select a mame executable: cancelled (no answer given with --emulator PATH)\n");
  // A file that does not exist cannot be chosen at all.
  const CliResult missing = Run("--emulator " + Quote(world.Dir + "nowhere") + " status");
  EXPECT_EQ(missing.Status, 1);
  // A path that does not exist fails before any check, and the chooser then cancels without the
  // --emulator hint.
  EXPECT_EQ(missing.Err,
            world.Dir + "nowhere\nFile not found.\nSelect a mame executable: cancelled\n");
}

TEST_F(Cli, UsageErrorsEndWithStatusTwo) {
  for (const char* args :
       {"--yes --no status", "--frobnicate", "frobnicate", "tree sideways", "--emulator"}) {
    const CliResult run = Run(args);
    EXPECT_EQ(run.Status, 2) << args;
    EXPECT_FALSE(run.Err.empty()) << args;
  }
}

TEST_F(Cli, RefreshRescansOnlyWhenConfirmed) {
  Install();
  zktest::FixtureArchive gamma;
  gamma.Members.emplace_back("g1.bin", AppWorld::RomData("g1.bin"));
  // gamma.zip is added after Install, so the cache does not know it yet.
  zktest::WriteFile(world.EmuDir + "roms/gamma.zip", zktest::BuildZip(gamma));
  const std::string question =
      "Your mame roms directories will be fully scanned !\nDo you want to continue ?\n";
  // A start sees an archive added since the cache was written...
  const CliResult start = Run("status");
  EXPECT_NE(start.Out.find("Missing : 0\n"), std::string::npos) << start.Out;
  // ...but trusts the cache for archives that did not change: a cache
  // edited behind the program's back needs the forced rescan.
  const std::string cache = world.EmuDir + "roms/zelkovane.dat";
  std::string lines = zktest::ReadFile(cache);
  // This erases from each match through the end of its line, newline included. The loop repeats
  // until no match remains, removing what the cache recorded for gamma.zip.
  for (size_t at; (at = lines.find("\xA4gamma.zip")) != std::string::npos;)
    lines.erase(at, lines.find('\n', at) + 1 - at);
  zktest::WriteFile(cache, lines);

  // --no, and no flag without a terminal to ask on, answer No.
  for (const char* flag : {"--no", ""}) {
    // refresh asks its question and, answered No, does not rescan, so the edited cache still
    // counts gamma missing.
    const CliResult no = Run(flag, "refresh\nstatus\n");
    EXPECT_EQ(no.Status, 0) << no.Err;
    EXPECT_NE(no.Out.find(question), std::string::npos);
    EXPECT_NE(no.Out.find("Missing : 1\n"), std::string::npos) << flag << no.Out;
  }

  const CliResult yes = Run("--yes", "refresh\nstatus\n");
  EXPECT_EQ(yes.Status, 0) << yes.Err;
  // After the rescan, beta and gamma are complete and alpha is partly available.
  EXPECT_NE(yes.Out.find("Complete : 2\nPartly available : 1\nMissing : 0\n"), std::string::npos)
      << yes.Out;
}

TEST_F(Cli, TreeFiltersAndTheStatusBarPerLevel) {
  Install();
  const CliResult missing = Run("tree missing");
  EXPECT_EQ(missing.Status, 0) << missing.Err;
  // Only sets with missing roms are shown, and only their missing roms: ab2.bin for the clone
  // alphab and g1.bin for gamma. beta is complete and left out.
  EXPECT_EQ(missing.Out,
            "[1] Alpha One\n"
            "  [1] Alpha One (bootleg)\n"
            "    [0] ab2.bin\n"
            "[0] Gamma Three\n"
            "  [0] Gamma Three\n"
            "    [0] g1.bin\n");
  const CliResult select =
      Run("", "select alpha\nselect ALPHA/alphab\nselect alpha/alphab/ab2.bin\nselect beta/x\n");
  EXPECT_EQ(select.Status, 1);
  EXPECT_EQ(select.Out,
            "set : alpha\nclone : \ncrc : \n"
            "set : alpha\nclone : alphab\ncrc : \n"
            "set : alpha\nclone : alphab\ncrc : " +
                AppWorld::Crc("ab2.bin") + "\n");
  EXPECT_NE(select.Err.find("beta/x"), std::string::npos);
}

TEST_F(Cli, PlayRunsTheMemberGameInTheEmulatorsDirectory) {
  Install();
  const std::string emuDir = world.EmuDir.substr(0, world.EmuDir.size() - 1);
  // Play with nothing selected prints the hint. A named game runs that game, and after selecting a
  // rom, play runs the selected clone alphab.
  const CliResult run = Run("", "play\nplay beta\nplay alphab\nselect alpha/alphab/a1.bin\nplay\n");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "Choose a game before playing it !\n"
            "set : alpha\nclone : alphab\ncrc : " +
                AppWorld::Crc("a1.bin") + "\n");
  const std::vector<std::string> runs = world.Mame.Runs();
  ASSERT_GE(runs.size(), 3u);
  // Each run is recorded as "directory|game", the directory without its trailing slash. Only the
  // last three are compared.
  EXPECT_EQ(std::vector<std::string>(runs.end() - 3, runs.end()),
            (std::vector<std::string>{emuDir + "|beta", emuDir + "|alphab", emuDir + "|alphab"}));
}

TEST_F(Cli, ChangingTheEmulator) {
  Install();
  const size_t callsBefore = world.Mame.Calls().size();
  // The same executable: checked, nothing reloaded.
  EXPECT_EQ(Run("emulator " + Quote(Exe())).Status, 0);
  // One emulator call comes from the start's check of the stored emulator and one from the
  // chooser's check of the same path.
  EXPECT_EQ(world.Mame.Calls().size(), callsBefore + 2);  // the start's check and the chooser's

  // Another one: its rom path replaces the directories, everything reloads.
  const auto second = world.SecondEmulator();
  const CliResult run = Run("", "emulator " + Quote(second->Path()) + "\nstatus\n");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("Mame.exe : " + second->Path() + "\nVersion : M.A.M.E. v0.38\n"),
            std::string::npos)
      << run.Out;
  // The freshly read list counts the BIOS set as complete, as in kFirstStatus. So gamma and the
  // BIOS set are complete, and alpha and beta are missing from roms2.
  EXPECT_NE(run.Out.find("Complete : 2\nPartly available : 0\nMissing : 2\n"), std::string::npos)
      << run.Out;
  EXPECT_NE(Ini().find("RomsPaths=;" + world.Dir + "emu2/roms2/;\n"), std::string::npos) << Ini();
  EXPECT_NE(Ini().find("MameExe=" + second->Path() + "\n"), std::string::npos);
}

TEST_F(Cli, OptionsStoreTheDirectoriesOnlyWhenOneIsWritable) {
  Install();
  const std::string roms = world.EmuDir + "roms/";
  const std::string missing = world.Dir + "missing/";
  const CliResult none = Run("options set " + Quote(missing));
  // Only a directory that does not exist is given, so the change is refused and the stored value
  // stays.
  EXPECT_EQ(none.Status, 1);
  EXPECT_EQ(none.Err, "You must select at least one path on your HD.\n");
  EXPECT_NE(Ini().find("RomsPaths=;" + roms + ";\n"), std::string::npos);

  const CliResult both = Run("options set " + Quote(roms) + " " + Quote(world.Dir + "missing"));
  EXPECT_EQ(both.Status, 0) << both.Err;
  // The path given without a slash is printed and stored with one. The stored list now has no
  // leading ";".
  EXPECT_EQ(both.Out, roms + "\n" + missing + "\n");
  EXPECT_NE(Ini().find("RomsPaths=" + roms + ";" + missing + ";\n"), std::string::npos) << Ini();
  EXPECT_EQ(Run("options show").Out, roms + "\n" + missing + "\n");
}

TEST_F(Cli, RepairPrintsThePlanAndRepairsOnlyWhenConfirmed) {
  Install();
  const std::string roms = world.EmuDir + "roms/";
  zktest::FixtureArchive gamma, alpha;
  gamma.Members.emplace_back("g1.bin", AppWorld::RomData("g1.bin"));
  // gama.zip holds gamma's rom under the wrong archive name, so the plan renames it.
  zktest::WriteFile(roms + "gama.zip", zktest::BuildZip(gamma));
  for (const char* rom : {"a1.bin", "a2.bin"})
    alpha.Members.emplace_back(rom, AppWorld::RomData(rom));
  // readme.txt matches no rom in the list, so it is offered for deletion.
  alpha.Members.emplace_back("readme.txt", "not a rom");
  zktest::WriteFile(roms + "alpha.zip", zktest::BuildZip(alpha));
  // The forced rescan makes the caches see the two rewritten archives.
  ASSERT_EQ(Run("--yes refresh").Status, 0);
  const auto before = zktest::Snapshot(roms);
  const std::string report = world.Dir + ".cache/zelkovane/work/zkreport.txt";
  // The report's lines, as the console prints a text file.
  const std::string plan = "rename zip " + roms + "gama.zip to " + roms + "gamma.zip\n\nrom " +
                           roms + "alpha.zip - readme.txt unknown. (delete)\n\n";

  // The whole plan, and nothing changed.
  const CliResult no = Run("--no repair --delete-files --delete-roms");
  EXPECT_EQ(no.Status, 0) << no.Err;
  EXPECT_EQ(no.Out, report + "\n" + plan + "Repair ?\n");
  // Answering No leaves every file in the rom directory as it was.
  EXPECT_EQ(zktest::Snapshot(roms), before);

  // A box not given is unchecked: without --delete-roms the unknown member stays.
  const CliResult keep = Run("--no repair");
  EXPECT_EQ(keep.Out,
            report + "\nrename zip " + roms + "gama.zip to " + roms + "gamma.zip\n\n\nRepair ?\n");

  const CliResult yes = Run("--yes", "repair --delete-roms\nstatus\n");
  EXPECT_EQ(yes.Status, 0) << yes.Err;
  EXPECT_NE(
      yes.Out.find(plan + "Repair ?\nAre you sure you want to delete all bad and useless roms ?\n"),
      std::string::npos)
      << yes.Out;
  // After the rename gamma is complete, and alpha stays partly available because alphab still
  // lacks ab2.bin.
  EXPECT_NE(yes.Out.find("Complete : 2\nPartly available : 1\nMissing : 0\n"), std::string::npos)
      << yes.Out;
  EXPECT_TRUE(fs::exists(roms + "gamma.zip"));
  EXPECT_FALSE(fs::exists(roms + "gama.zip"));

  const CliResult clean = Run("--yes repair --delete-roms --delete-files");
  EXPECT_EQ(clean.Status, 0) << clean.Err;
  // With nothing left to rename or delete, the plan is replaced by this sentence.
  EXPECT_EQ(clean.Out, "Your roms directory is clean\n");
  // An unknown option is a usage error, so the status is 2.
  EXPECT_EQ(Run("repair --delete-everything").Status, 2);
}

// The stored "RomsPaths": elements up to the first empty one; a value of
// blanks counts as absent and is rebuilt from mame.cfg.
TEST_F(Cli, TheStoredRomDirectoriesAreReadByTheirRules) {
  Install();
  const std::string extra = world.Dir + "extra/";
  fs::create_directories(extra);
  zktest::FixtureArchive gamma;
  gamma.Members.emplace_back("g1.bin", AppWorld::RomData("g1.bin"));
  // gamma.zip is placed only in extra/, so Missing tells whether extra/ was read.
  zktest::WriteFile(extra + "gamma.zip", zktest::BuildZip(gamma));
  const std::string head =
      "[Zelkovane]\nVersion=1.30\nMameExe=" + Exe() + "\nMameVersion=M.A.M.E. v0.37b1\nRomsPaths=";
  const std::string roms = world.EmuDir + "roms/";
  const struct {
    std::string Value;
    std::string Missing;  // the status line expected
    std::string Stored;   // the value afterwards
  } cases[] = {
      {roms + ";" + extra, "Missing : 0\n", roms + ";" + extra},
      {";" + roms + ";;" + extra + ";", "Missing : 1\n", ";" + roms + ";;" + extra + ";"},
      {"   ", "Missing : 1\n", ";" + roms + ";"},
  };
  for (const auto& c : cases) {
    zktest::WriteFile(world.Dir + ".config/zelkovane/zelkovane.ini", head + c.Value + "\n");
    const CliResult run = Run("status");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find(c.Missing), std::string::npos) << c.Value << "\n" << run.Out;
    EXPECT_EQ(Ini(), head + c.Stored + "\n") << c.Value;
  }
}

// The demonstration that the run command shows: its game list, its
// collection maker and its stand-in emulator agree.
TEST_F(Cli, TheDemonstrationShowsEveryState) {
  const std::string demo = world.Dir + "demo/";
  // The demonstration's emulator is copied into HOME, and its script builds the rom directories
  // there. The script needs python3 on the path.
  const std::string setup =
      "cp -R " + Quote(std::string(ZK_SOURCE_DIR) + "/examples/demo/emulator") + " " + Quote(demo) +
      " && python3 " + Quote(std::string(ZK_SOURCE_DIR) + "/examples/demo/make-roms.py") + " " +
      Quote(demo) + " >/dev/null";
  ASSERT_EQ(std::system(setup.c_str()), 0);
  const CliResult run = Run("--emulator " + Quote(demo + "mame") + " status");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("Version : M.A.M.E. v0.37 DEMO\nSets : 16\nClones : 30\nRoms : 57\n"
                         "Complete : 8\nPartly available : 4\nMissing : 4\n"),
            std::string::npos)
      << run.Out;
  // The demonstration's emulator names two rom paths, and both are stored in order.
  EXPECT_NE(Ini().find("RomsPaths=;" + demo + "roms/;" + demo + "roms2/;\n"), std::string::npos);
  // A later start, from games.dat and the directory caches, counts the same.
  const CliResult later = Run("status");
  EXPECT_EQ(later.Status, 0) << later.Err;
  // Counts are compared from "Version : " on, because the first run also prints the welcome and
  // the emulator line.
  const std::string counts = run.Out.substr(run.Out.find("Version : "));
  EXPECT_EQ(later.Out.substr(later.Out.find("Version : ")), counts);
}

}  // namespace

namespace {

// The account's new roms: ab2.bin, alphab's own rom missing from alpha.zip.
struct CliNewRoms : Cli {
  void DropArchive() const {
    zktest::FixtureArchive one;
    one.Members.emplace_back("ab2.bin", AppWorld::RomData("ab2.bin"));
    // mystery.bin matches no rom in the list, so the report marks it unknown.
    one.Members.emplace_back("mystery.bin", "?");
    zktest::WriteFile(world.Dir + "one.zip", zktest::BuildZip(one));
    // notes.txt is not an archive; dropping it alongside one.zip adds no error (Err stays empty).
    zktest::WriteFile(world.Dir + "notes.txt", "text");
  }
};

TEST_F(CliNewRoms, DropReportTreesMergeAndClearInOneRun) {
  Install();
  DropArchive();
  // One process runs every step, answered Yes. The last two commands, after clear, add nothing to
  // the output, as the expected text shows.
  const CliResult run = Run("--yes",
                            "drop one.zip notes.txt\nreport\nnewtree\nnewtree new\nmerge\nstatus\n"
                            "newtree\nclear\nreport\nnewtree all\n");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  // After the merge, alphab has ab2.bin, so alpha and beta are complete and only gamma is missing.
  EXPECT_EQ(run.Out, world.Dir + ".cache/zelkovane/work/srcreport.txt\n" + "File " + world.Dir +
                         "one.zip:\n" +
                         "     ab2.bin: used in Alpha One (bootleg)\n"
                         "**** mystery.bin: Unknown rom file\n"
                         "\n"
                         "[1] Alpha One\n"
                         "  [1] Alpha One (bootleg)\n"
                         "    [0] a1.bin\n"
                         "    [2] ab2.bin\n"
                         "Alpha One\n"
                         "  Alpha One (bootleg)\n"
                         "    ab2.bin\n"
                         "The new roms will now be copied in the mame rom directory\n"
                         "Mame.exe : " +
                         Exe() +
                         "\n"
                         "Version : M.A.M.E. v0.37b1\n"
                         "Sets : 3\nClones : 4\nRoms : 6\n"
                         "Complete : 2\nPartly available : 0\nMissing : 1\n");
  // The next run starts from the caches the merge wrote.
  EXPECT_NE(Run("status").Out.find("Complete : 2\nPartly available : 0\nMissing : 1\n"),
            std::string::npos);
}

TEST_F(CliNewRoms, MergeAnsweredNoChangesNothingAndWordsAreChecked) {
  Install();
  DropArchive();
  const std::string alpha = zktest::ReadFile(world.EmuDir + "roms/alpha.zip");
  // Answering No to the merge prints the notice but writes nothing: alpha.zip keeps the same
  // bytes.
  const CliResult no = Run("--no", "drop one.zip\nmerge\n");
  EXPECT_EQ(no.Status, 0) << no.Err;
  EXPECT_EQ(no.Out, "The new roms will now be copied in the mame rom directory\n");
  EXPECT_EQ(zktest::ReadFile(world.EmuDir + "roms/alpha.zip"), alpha);
  // Each of these is a usage error: drop without a file, an unknown filter, two filters, and merge
  // with an extra word.
  for (const char* args : {"drop", "newtree sideways", "newtree all new", "merge now"})
    EXPECT_EQ(Run(args).Status, 2) << args;
  // An archive that cannot be read is reported, and the drop fails.
  zktest::WriteFile(world.Dir + "bad.zip", "no archive");
  const CliResult bad = Run("drop bad.zip");
  EXPECT_EQ(bad.Status, 1);
  // The text is the one ZipMessageText gives for kZipNotAZipArchive, with the file name as the
  // user wrote it.
  EXPECT_EQ(bad.Err, "File \"bad.zip\": This archive is not a valid Zip archive\n");
}

}  // namespace

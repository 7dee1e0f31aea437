// The main window's logic in-process, against a desktop that records what it
// is asked and answers from a script.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <set>

#include "AppWorld.h"
#include "RomWorld.h"
#include "SmallGames.h"
#include "ZipFixture.h"
#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"
#include "newroms/SrcRomList.h"
#include "platform/SettingsFile.h"
#include "roms/PathsList.h"
#include "shell/Desktop.h"
#include "shell/MainForm.h"
#include "util/Errors.h"
#include "util/TextCompare.h"
#include "util/TextUtils.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// A tree that can be told to fail while it is filled.
struct FailingTree : TMemoryTreeView {
  // When set, every AddChild throws EZkError before adding anything, so filling the merge tree
  // stops partway. The error text is what the form's error box then shows.
  bool Fail = false;
  TTreeNode* AddChild(TTreeNode* parent, std::string text, int picture, void* object) override {
    if (Fail) throw EZkError("the tree cannot grow");
    return TMemoryTreeView::AddChild(parent, std::move(text), picture, object);
  }
};

// Answers every TDesktop call from its public fields and records what it was asked. A test sets
// the answers before acting and checks the records afterwards.
struct RecordingDesktop : TDesktop {
  // Each message box is stored as its kind word, a colon and the text, for example "error: the
  // tree cannot grow".
  std::vector<std::string> Boxes;  // "kind: text"
  // Each ChooseFile call takes the front answer. Once the queue is empty the chooser returns
  // false, which the form takes as Cancel.
  std::deque<std::string> Files;   // the file chooser's answers, then Cancel
  std::vector<TFileChooser> Choosers;
  std::deque<std::string> Dirs;  // the directory chooser's answers
  std::vector<std::string> DirStarts;
  bool Terminated = false;
  int ProgressShows = 0;
  std::string CountersAtShow;  // the progress counters when last shown
  bool PleaseWaitVisible = false;
  bool Yes = true;  // the answer to Yes/No questions
  // The audit dialog's boxes (roms, files) as shown, and the answer: OK
  // with these boxes, or Cancel when none.
  std::vector<std::pair<bool, bool>> AuditShown;
  std::optional<std::pair<bool, bool>> AuditAnswer;
  std::vector<std::string> Opened;  // files opened in the text editor
  FailingTree Mame;
  TMemoryTreeView In;
  bool CancelNext = false;  // the next OK/Cancel box is answered Cancel

  // The kinds array is indexed by the underlying value of TMsgKind, so the enum must run
  // information, warning, error, confirmation. Yes/No boxes are answered from Yes. An OK/Cancel
  // box is answered Cancel only once per CancelNext, which then resets. Every other box gets Ok.
  TMsgAnswer MessageBox(const std::string& text, TMsgKind kind, TMsgButtons buttons) override {
    const char* kinds[] = {"information", "warning", "error", "confirmation"};
    Boxes.push_back(std::string(kinds[static_cast<int>(kind)]) + ": " + text);
    if (buttons == TMsgButtons::YesNo) return Yes ? TMsgAnswer::Yes : TMsgAnswer::No;
    if (buttons == TMsgButtons::OkCancel && CancelNext) {
      CancelNext = false;
      return TMsgAnswer::Cancel;
    }
    return TMsgAnswer::Ok;
  }
  bool ChooseFile(const TFileChooser& chooser, std::string& path) override {
    Choosers.push_back(chooser);
    if (Files.empty()) return false;
    path = Files.front();
    Files.pop_front();
    return true;
  }
  // The start directory is recorded before the empty check, so DirStarts counts cancelled calls
  // too.
  bool ChooseDirectory(const std::string& initialDir, std::string& dir) override {
    DirStarts.push_back(initialDir);
    if (Dirs.empty()) return false;
    dir = Dirs.front();
    Dirs.pop_front();
    return true;
  }
  // The options dialog is always cancelled here; tests drive formOptions directly instead.
  TModalResult ShowOptions(TformOptions&) override { return TModalResult::Cancel; }
  // The boxes are recorded as the form preset them, before the scripted answer overwrites them.
  // Without an answer the dialog returns Cancel and leaves the audit's boxes unchanged.
  TModalResult ShowAudit(TAudit& audit) override {
    AuditShown.push_back({audit.CBDeleteRoms, audit.CBDeleteFiles});
    if (!AuditAnswer) return TModalResult::Cancel;
    audit.CBDeleteRoms = AuditAnswer->first;
    audit.CBDeleteFiles = AuditAnswer->second;
    return TModalResult::Ok;
  }
  void ShowAbout() override {}
  void OpenTextFile(const std::string& path) override { Opened.push_back(path); }
  TTreeView& MergeTreeView() override { return Mame; }
  TTreeView& TreeViewIn() override { return In; }
  void MainWindowChanged(const TForm1&) override {}
  // Only a change from hidden to visible counts as a showing, judged against progressVisible, the
  // last state seen. The three counters are joined with slashes at that moment, so "//" means all
  // three were empty when the window appeared.
  void ProgressWindowChanged(const TProgressFrm& window) override {
    if (window.Visible && !progressVisible) {
      ++ProgressShows;
      CountersAtShow = window.Sets + "/" + window.Clones + "/" + window.Roms;
    }
    progressVisible = window.Visible;
  }
  bool progressVisible = false;
  void PleaseWaitChanged(const TPleaseWaitFrm& window) override {
    PleaseWaitVisible = window.Visible;
  }
  void ProcessMessages() override {}
  void RestoreMainWindow() override {}
  void Terminate() override { Terminated = true; }
};

// The world is named after the running test, so each test gets its own directory tree. The working
// directory in use before the test is kept so that TearDown can restore it.
struct Shell : testing::Test {
  zktest::AppWorld world{
      "zk_shell_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name())};
  fs::path previous = fs::current_path();
  std::set<std::string> readOnly;
  RecordingDesktop desktop;
  std::unique_ptr<TForm1> form;

  void SetUp() override {
    // A directory counts as writable when it exists and its exact string, trailing slash included,
    // is not in readOnly. Tests make a directory read-only by adding its name. Emulator ini places
    // are reported as none, so no ini file outside the world is read.
    TPathsList::WriteProbe = [this](const std::string& d) {
      return fs::is_directory(d) && !readOnly.count(d);
    };
    TPathsList::MameIniPlaces = [](const std::string&) { return std::vector<std::string>{}; };
  }
  void TearDown() override {
    // The form is destroyed first, while the probe hooks are still installed. Only then are the
    // hooks cleared and the working directory restored.
    form.reset();
    TPathsList::WriteProbe = nullptr;
    TPathsList::MameIniPlaces = nullptr;
    fs::current_path(previous);
  }
  // Creates and shows the main window; the chooser answers the emulator.
  void Start() {
    // The queued emulator path answers the chooser that FormShow opens on a first run. FirstShow
    // turning false means the start sequence finished. The welcome and other start boxes are then
    // cleared, so tests see only their own boxes.
    desktop.Files.push_back(world.Mame.Path());
    form = std::make_unique<TForm1>(desktop);
    form->FormShow();
    ASSERT_FALSE(form->FirstShow) << form->StartError;
    desktop.Boxes.clear();
  }
};

TEST_F(Shell, TheEmulatorChooserIsPreparedFromTheCurrentPath) {
  // The settings name an emulator in a directory that does not exist. No answer is queued, so the
  // chooser is cancelled after recording how it was prepared, and its InitialDir is the directory
  // part of that path.
  TSettingsFile settings(world.Dir + ".config/zelkovane/zelkovane.ini");
  settings.OpenKey("Zelkovane", true);
  settings.WriteString("MameExe", world.Dir + "gone/mame");
  form = std::make_unique<TForm1>(desktop);
  form->FormShow();
  EXPECT_TRUE(form->FirstShow);
  ASSERT_EQ(desktop.Choosers.size(), 1u);
  const TFileChooser& chooser = desktop.Choosers[0];
  EXPECT_EQ(chooser.Title, "Select a mame executable");
  EXPECT_EQ(chooser.Filter, "Mame Executable (mame*)|mame*|All files (*)|*");
  EXPECT_EQ(chooser.DefaultExt, "");
  EXPECT_EQ(chooser.InitialDir, world.Dir + "gone");
  EXPECT_TRUE(chooser.HideReadOnly);
  EXPECT_TRUE(chooser.MustExist);
  EXPECT_TRUE(desktop.Boxes.empty());       // not a first run, no version compared
  EXPECT_EQ(form->Statistics.MameExe, "");  // abandoned: no statistics
}

TEST_F(Shell, AnErrorInTheStartSequenceEndsTheProgram) {
  // A directory created inside games.dat makes games.dat a directory, so reading it fails during
  // start. The form then terminates and hides the progress window. The statistics were filled
  // before the failure.
  fs::create_directories(world.Dir + ".local/share/zelkovane/games.dat/not a file");
  desktop.Files.push_back(world.Mame.Path());
  form = std::make_unique<TForm1>(desktop);
  form->FormShow();
  EXPECT_TRUE(desktop.Terminated);
  EXPECT_FALSE(form->StartError.empty());
  EXPECT_FALSE(form->ProgressFrm.Visible);
  EXPECT_EQ(form->Statistics.MameExe, world.Mame.Path());  // the statistics still filled
  EXPECT_EQ(desktop.Boxes.size(), 1u);                     // only the welcome
}

TEST_F(Shell, AFailedCommandStillEndsItsPleaseWaitFrame) {
  Start();
  desktop.Mame.Fail = true;
  form->CBFilterDest = 1;
  // Perform returns false when the command throws. The exception becomes an error box, the
  // please-wait frame is hidden again and the form is re-enabled.
  EXPECT_FALSE(form->Perform([this] { form->CBFilterDestChange(); }));
  EXPECT_EQ(desktop.Boxes, (std::vector<std::string>{"error: the tree cannot grow"}));
  EXPECT_FALSE(desktop.PleaseWaitVisible);
  EXPECT_TRUE(form->Enabled);
}

TEST_F(Shell, StatusBarFollowsTheSelectionAndResetsOnExit) {
  Start();
  // Before anything is selected, each panel holds only its label.
  EXPECT_EQ(form->StatusPanels, (std::array<std::string, 4>{"file :", "rom :", "crc : ", ""}));
  form->MergeTreeViewEnter();  // nothing selected: unchanged
  EXPECT_EQ(form->StatusPanels[0], "file :");
  // This is the first rom of the second clone of the first set, which the expected panels show as
  // alpha, alphab and a1.bin. Leaving the tree sets the labels back to set/clone/crc with empty
  // values.
  const TTreeNode* rom = desktop.Mame.Roots()[0]->Children[1]->Children[0];
  desktop.Mame.Select(const_cast<TTreeNode*>(rom));
  form->MergeTreeViewEnter();
  EXPECT_EQ(form->StatusPanels,
            (std::array<std::string, 4>{"set : alpha", "clone : alphab",
                                        "crc : " + zktest::AppWorld::Crc("a1.bin"), ""}));
  form->MergeTreeViewExit();
  EXPECT_EQ(form->StatusPanels, (std::array<std::string, 4>{"set : ", "clone : ", "crc : ", ""}));
}

TEST_F(Shell, ChangingTheEmulatorReloadsAndEmptiesTheNewRoms) {
  Start();
  const auto second = world.SecondEmulator();
  zktest::WriteFile(world.Dir + "new.zip", zktest::BuildZip({{{"x.bin", "X"}}, "", "", ""}));
  // A dropped archive fills the report, so the test can check below that changing the emulator
  // empties it.
  form->DropFiles({world.Dir + "new.zip"});
  ASSERT_GT(form->SrcRomList->Report->Count(), 0);
  desktop.Files.push_back(second->Path());
  const int shows = desktop.ProgressShows;
  // Changing the emulator shows the progress window once more and reloads the games. It clears the
  // dropped files, the drop zone, the report and the new-roms tree. The counters are reset before
  // the window appears, and the new emulator's data gives 4 sets.
  form->Changemameexe1Click();
  EXPECT_EQ(desktop.ProgressShows, shows + 1);
  EXPECT_FALSE(form->ProgressFrm.Visible);
  EXPECT_TRUE(form->Enabled);
  EXPECT_EQ(form->DroppedFiles.Count(), 0);
  EXPECT_TRUE(form->DropZoneList.empty());
  EXPECT_EQ(form->SrcRomList->Report->Count(), 0);
  EXPECT_TRUE(desktop.In.Roots().empty());
  EXPECT_EQ(form->Statistics.Version, "M.A.M.E. v0.38");
  EXPECT_EQ(desktop.CountersAtShow, "//");  // the second showing starts empty
  EXPECT_EQ(form->ProgressFrm.Sets, "4");

  // A rejected choice followed by Cancel keeps the emulator in use.
  desktop.Files.push_back(world.Dir + "stdin-less");
  // The queued path is a plain file, so it is rejected with an error box. The next chooser call
  // finds the queue empty and cancels, leaving the second emulator in use.
  zktest::WriteFile(world.Dir + "stdin-less", "not a program");
  form->Changemameexe1Click();
  EXPECT_EQ(desktop.Boxes, (std::vector<std::string>{"error: Incorrect mame executable"}));
  EXPECT_EQ(form->Games->MameExe, second->Path());
}

TEST_F(Shell, OptionsDialogLinesAndOkRules) {
  Start();
  TformOptions& options = form->formOptions;
  const std::string roms = world.EmuDir + "roms/";
  TSettingsFile& settings = *form->Settings;

  // The stored value holds an empty entry and a directory that does not exist. FormShow keeps only
  // the existing roms directory and selects it.
  settings.WriteString("RomsPaths", roms + ";;" + world.Dir + "after/;");
  options.FormShow();
  EXPECT_EQ(options.RomsPaths, (std::vector<std::string>{roms}));
  EXPECT_EQ(options.ItemIndex, 0);

  // "Add..." starts in the emulator's directory and skips a listed directory.
  desktop.Dirs = {world.EmuDir + "ROMS", world.Dir + "extra"};
  // All three calls start in the emulator's directory. The upper-case ROMS answer matches the
  // listed roms/ and is not added. "extra" is added with a trailing slash. The third call finds no
  // answer and is cancelled.
  options.Button1Click();
  options.Button1Click();
  options.Button1Click();  // cancelled
  EXPECT_EQ(desktop.DirStarts, (std::vector<std::string>(3, world.EmuDir)));
  EXPECT_EQ(options.RomsPaths, (std::vector<std::string>{roms, world.Dir + "extra/"}));
  options.Button2Click();  // removes the selected first line
  EXPECT_EQ(options.RomsPaths, (std::vector<std::string>{world.Dir + "extra/"}));

  // "mame.cfg": relative entries under the emulator's directory, "." last.
  zktest::WriteFile(world.EmuDir + "mame.cfg", "rompath = .; roms ;/abs/dir;;ignored\n");
  // The rompath entries replace the list, so extra/ disappears. "roms" becomes the emulator's
  // roms/ directory, "/abs/dir" gains a slash, and "." becomes the emulator's directory placed
  // last. Nothing after the empty entry appears.
  options.Button4Click();
  EXPECT_EQ(options.RomsPaths, (std::vector<std::string>{roms, "/abs/dir/", world.EmuDir}));
  fs::remove(world.EmuDir + "mame.cfg");
  // Without the file, the form warns and leaves the three lines as they were.
  options.Button4Click();
  EXPECT_EQ(desktop.Boxes, (std::vector<std::string>{"warning: Mame.cfg not found"}));
  EXPECT_EQ(options.RomsPaths.size(), 3u);

  // OK: every directory read-only keeps the dialog open and stores nothing.
  readOnly = {roms, "/abs/dir/", world.EmuDir};
  // Every listed directory is read-only, so OK keeps the dialog open. The paths list stays empty
  // and the stored setting keeps its earlier value.
  EXPECT_FALSE(options.OKClick());
  EXPECT_EQ(desktop.Boxes.back(), "warning: You must select at least one path on your HD.");
  EXPECT_EQ(form->PathsList->Count(), 0);
  EXPECT_EQ(settings.ReadString("RomsPaths"), roms + ";;" + world.Dir + "after/;");

  // One writable directory is enough; all are stored in list order.
  readOnly.erase(world.EmuDir);
  // Each stored directory is followed by a semicolon, in list order. This includes the read-only
  // ones.
  EXPECT_TRUE(options.OKClick());
  EXPECT_EQ(settings.ReadString("RomsPaths"), roms + ";/abs/dir/;" + world.EmuDir + ";");
  EXPECT_EQ(form->PathsList->Count(), 3);
  // An emptied list also fails OK.
  options.Button3Click();
  EXPECT_TRUE(options.RomsPaths.empty());
  EXPECT_FALSE(options.OKClick());
}

TEST_F(Shell, RepairCancelledInTheAuditDialogChangesNothing) {
  Start();
  // A copy of beta.zip under an unknown name gives the repair something to do. Cancelling the
  // audit dialog leaves both delete options off and the roms directory byte for byte as before.
  zktest::WriteFile(world.EmuDir + "roms/other.zip",
                    zktest::ReadFile(world.EmuDir + "roms/beta.zip"));
  const auto before = zktest::Snapshot(world.EmuDir + "roms");
  form->RepairToolClick();
  EXPECT_EQ(desktop.AuditShown, (std::vector<std::pair<bool, bool>>{{false, false}}));
  EXPECT_FALSE(form->PathsList->DeleteRoms);
  EXPECT_FALSE(form->PathsList->DeleteFiles);
  EXPECT_TRUE(desktop.Boxes.empty());
  EXPECT_TRUE(desktop.Opened.empty());
  EXPECT_EQ(zktest::Snapshot(world.EmuDir + "roms"), before);
}

TEST_F(Shell, RepairOfACleanCollectionSaysSoAndWritesNoReport) {
  Start();
  // The audit is answered OK with only the delete-roms box ticked. A clean directory gives the
  // information box and writes no report file.
  desktop.AuditAnswer = {{true, false}};
  desktop.Mame.Select(desktop.Mame.Roots()[0]);
  form->RepairToolClick();
  EXPECT_EQ(desktop.Boxes, (std::vector<std::string>{"information: Your roms directory is clean"}));
  EXPECT_TRUE(desktop.Opened.empty());
  EXPECT_FALSE(fs::exists(form->Games->WorkDir + "zkreport.txt"));
  EXPECT_EQ(form->LastRepair, TRepairResult::Done);
  // The options stay for the run and are shown the next time.
  EXPECT_TRUE(form->PathsList->DeleteRoms);
  form->RepairToolClick();
  EXPECT_EQ(desktop.AuditShown.back(), (std::pair<bool, bool>{true, false}));
  EXPECT_FALSE(desktop.PleaseWaitVisible);
  EXPECT_EQ(desktop.Mame.Selected(), nullptr);  // refilled
}

TEST_F(Shell, RepairShowsTheReportAsksAndRepairsOnlyOnYes) {
  const std::string roms = world.EmuDir + "roms/";
  zktest::FixtureArchive gamma;
  gamma.Members.emplace_back("g1.bin", zktest::AppWorld::RomData("g1.bin"));
  // gama.zip holds gamma's rom under a misspelt archive name, so the repair plans a rename.
  zktest::WriteFile(roms + "gama.zip", zktest::BuildZip(gamma));
  Start();
  const auto before = zktest::Snapshot(roms);
  const std::string report = form->Games->WorkDir + "zkreport.txt";
  // The report lines end in CRLF, and the rename line is followed by two empty lines.
  const std::string expected =
      "rename zip " + roms + "gama.zip to " + roms + "gamma.zip\r\n\r\n\r\n";
  desktop.AuditAnswer = {{false, false}};
  // Answering No still writes and opens the report and asks once. It leaves the roms untouched.
  desktop.Yes = false;
  form->RepairToolClick();
  EXPECT_EQ(desktop.Opened, (std::vector<std::string>{report}));
  EXPECT_EQ(zktest::ReadFile(report), expected);
  EXPECT_EQ(desktop.Boxes, (std::vector<std::string>{"confirmation: Repair ?"}));
  EXPECT_EQ(zktest::Snapshot(roms), before);
  EXPECT_EQ(form->LastRepair, TRepairResult::Done);

  desktop.Yes = true;
  desktop.Boxes.clear();
  // Answering Yes renames the archive, and the tree is refilled from the new state.
  form->RepairToolClick();
  EXPECT_EQ(desktop.Boxes, (std::vector<std::string>{"confirmation: Repair ?"}));
  EXPECT_TRUE(fs::exists(roms + "gamma.zip"));
  EXPECT_FALSE(fs::exists(roms + "gama.zip"));
  EXPECT_EQ(form->LastRepair, TRepairResult::Done);
  // The tree shows gamma available now.
  bool gammaComplete = false;
  // The gamma root is found by the name of the TGame stored as each node's object.
  for (const TTreeNode* node : desktop.Mame.Roots())
    if (static_cast<const TGame*>(node->Object)->Name == "gamma")
      gammaComplete = static_cast<const TGame*>(node->Object)->Complete;
  EXPECT_TRUE(gammaComplete);
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

using zktest::AppWorld;

// The new roms of the account's list: ab2.bin (alphab's own rom, missing
// from alpha.zip) and g1.bin (gamma, missing).
struct NewRoms : Shell {
  // Member names are kept as given, directory parts and letter case included. Each member's data
  // is looked up by the folded file name, so "Sub/G1.BIN" carries g1.bin's data. "mystery.bin"
  // gets data that matches no rom. Parent directories are created first, and the path is returned
  // for DropFiles.
  std::string Drop(const std::string& path, std::initializer_list<const char*> roms) {
    zktest::FixtureArchive archive;
    for (const char* name : roms) {
      const std::string rom = ExtractName(name);
      archive.Members.emplace_back(name,
                                   rom == "mystery.bin" ? "?" : AppWorld::RomData(FoldCase(rom)));
    }
    fs::create_directories(fs::path(path).parent_path());
    zktest::WriteFile(path, zktest::BuildZip(archive));
    return path;
  }
  // Returns a copy of the source report's lines, in order.
  std::vector<std::string> Report() const {
    std::vector<std::string> lines;
    for (int i = 0; i < form->SrcRomList->Report->Count(); ++i)
      lines.push_back(form->SrcRomList->Report->Strings(i));
    return lines;
  }
};

// Dump of the new-roms tree with filter 0: each node's picture number in brackets, with two spaces
// of indent per level.
const char* const kNewTreeAll =
    "[1] Alpha One\n"
    "  [1] Alpha One (bootleg)\n"
    "    [0] a1.bin\n"
    "    [2] ab2.bin\n"
    "[2] Gamma Three\n"
    "  [2] Gamma Three\n"
    "    [2] g1.bin\n";

// This first path has no blanks and is short.
TEST_F(NewRoms, DropsAddUpKeepWholePathsAndIgnoreWhatIsNoArchive) {
  Start();
  const std::string one = Drop(world.Dir + "drops/one.zip", {"ab2.bin", "mystery.bin"});
  // A path far longer than 67 characters, in a directory with blanks.
  const std::string two = Drop(world.Dir +
                                   "drops/a directory whose name is long enough to matter/"
                                   "and one more level below it/Two.ZIP",
                               {"Sub/G1.BIN"});
  // A directory named like an archive and a text file are both ignored. Only one.zip enters the
  // drop zone, after its prompt line. The report gives each archive a header line, a line per
  // member (used or "Unknown rom file") and an empty line.
  fs::create_directories(world.Dir + "drops/folder.zip");
  zktest::WriteFile(world.Dir + "drops/notes.txt", "text");
  form->DropFiles({one, world.Dir + "drops/notes.txt", world.Dir + "drops/folder.zip"});
  EXPECT_EQ(form->DropZoneList, (std::vector<std::string>{"Drop zipped roms here...", one}));
  EXPECT_EQ(Report(), (std::vector<std::string>{"File " + one + ":",
                                                "     ab2.bin: used in Alpha One (bootleg)",
                                                "**** mystery.bin: Unknown rom file", ""}));
  form->DropFiles({two});
  EXPECT_EQ(form->DroppedFiles.Count(), 2);
  EXPECT_EQ(form->DropZoneList.back(), two);
  // The second drop reads the first archive again.
  EXPECT_EQ(Report(), (std::vector<std::string>{
                          "File " + one + ":", "     ab2.bin: used in Alpha One (bootleg)",
                          "**** mystery.bin: Unknown rom file", "", "File " + one + ":",
                          "**** mystery.bin: Unknown rom file", "", "File " + two + ":",
                          "     g1.bin: used in Gamma Three", ""}));
  // Only ab2.bin and g1.bin were dropped, yet a1.bin appears with picture 0 beside alphab's
  // dropped rom.
  EXPECT_EQ(desktop.In.Dump(), kNewTreeAll);
  EXPECT_FALSE(desktop.PleaseWaitVisible);
  EXPECT_TRUE(form->Enabled);
  EXPECT_TRUE(desktop.Boxes.empty());

  // The filter rebuilds the tree from the same roms.
  form->CbFilterSrc = 1;
  // Filter 1 keeps only the dropped roms, so a1.bin is left out, and its dump carries no picture
  // numbers. Filter 0 gives back the full tree.
  form->CbFilterSrcChange();
  EXPECT_EQ(
      desktop.In.Dump(),
      "Alpha One\n  Alpha One (bootleg)\n    ab2.bin\nGamma Three\n  Gamma Three\n    g1.bin\n");
  form->CbFilterSrc = 0;
  form->CbFilterSrcChange();
  EXPECT_EQ(desktop.In.Dump(), kNewTreeAll);
}

TEST_F(NewRoms, ReportWritesTheLinesToTheWorkDirectoryAndOpensThem) {
  Start();
  // With an empty report nothing is written or opened.
  form->ReportToolClick();
  EXPECT_TRUE(desktop.Opened.empty());
  const std::string work = world.Dir + ".cache/zelkovane/work/";
  EXPECT_FALSE(fs::exists(work + "srcreport.txt"));
  const std::string one = Drop(world.Dir + "one.zip", {"g1.bin"});
  form->DropFiles({one});
  form->ReportToolClick();
  EXPECT_EQ(desktop.Opened, (std::vector<std::string>{work + "srcreport.txt"}));
  // The file holds the report lines with CRLF endings.
  EXPECT_EQ(zktest::ReadFile(work + "srcreport.txt"),
            "File " + one + ":\r\n     g1.bin: used in Gamma Three\r\n\r\n");
}

TEST_F(NewRoms, MergeAsksFirstThenFillsBothTreesAndClearEmptiesEverything) {
  Start();
  const std::string roms = world.EmuDir + "roms/";
  const std::string alphaBefore = zktest::ReadFile(roms + "alpha.zip");
  form->DropFiles({Drop(world.Dir + "one.zip", {"ab2.bin", "g1.bin", "a1.bin"})});
  desktop.Boxes.clear();

  // The confirmation is answered Cancel, so neither archive is touched.
  desktop.CancelNext = true;
  form->MergeToolClick();
  EXPECT_EQ(desktop.Boxes,
            (std::vector<std::string>{
                "confirmation: The new roms will now be copied in the mame rom directory"}));
  EXPECT_EQ(zktest::ReadFile(roms + "alpha.zip"), alphaBefore);
  EXPECT_FALSE(fs::exists(roms + "gamma.zip"));

  // The merge adds ab2.bin to alpha.zip and creates gamma.zip. Afterwards every set in the merge
  // tree has picture 2. The new-roms tree still lists the dropped roms, including a1.bin, which
  // was already present.
  form->MergeToolClick();
  EXPECT_EQ(zktest::ArchiveMembers(roms + "alpha.zip"),
            (std::vector<std::string>{"a1.bin=" + AppWorld::Crc("a1.bin"),
                                      "a2.bin=" + AppWorld::Crc("a2.bin"),
                                      "ab2.bin=" + AppWorld::Crc("ab2.bin")}));
  EXPECT_EQ(zktest::ArchiveMembers(roms + "gamma.zip"),
            (std::vector<std::string>{"g1.bin=" + AppWorld::Crc("g1.bin")}));
  for (const TTreeNode* set : desktop.Mame.Roots()) EXPECT_EQ(set->Picture, 2) << set->Text;
  // The dropped roms as they came.
  EXPECT_EQ(desktop.In.Dump(),
            "[2] Alpha One\n"
            "  [1] Alpha One\n"
            "    [2] a1.bin\n"
            "    [0] a2.bin\n"
            "  [2] Alpha One (bootleg)\n"
            "    [2] a1.bin\n"
            "    [2] ab2.bin\n"
            "[2] Gamma Three\n"
            "  [2] Gamma Three\n"
            "    [2] g1.bin\n");
  // Once merged, none of the dropped roms is new, so filter 1 leaves an empty tree.
  form->CbFilterSrc = 1;
  form->CbFilterSrcChange();
  EXPECT_EQ(desktop.In.Dump(), "");  // nothing new any more
  EXPECT_FALSE(desktop.PleaseWaitVisible);
  EXPECT_TRUE(form->Enabled);

  // Again: every rom is there, nothing to merge.
  const std::string alphaAfter = zktest::ReadFile(roms + "alpha.zip");
  // A second merge finds every rom present and leaves alpha.zip unchanged.
  form->MergeToolClick();
  EXPECT_EQ(zktest::ReadFile(roms + "alpha.zip"), alphaAfter);

  // Clear empties the rom list, the report, the drop zone, the dropped files and the new-roms
  // tree. A later report then opens nothing.
  form->ClearToolClick();
  EXPECT_EQ(form->SrcRomList->Count(), 0);
  EXPECT_EQ(form->SrcRomList->Report->Count(), 0);
  EXPECT_TRUE(form->DropZoneList.empty());
  EXPECT_EQ(form->DroppedFiles.Count(), 0);
  EXPECT_TRUE(desktop.In.Roots().empty());
  form->ReportToolClick();
  EXPECT_TRUE(desktop.Opened.empty());
}

TEST_F(NewRoms, AMergeWithoutAWritableDirectoryEndsInAnErrorBox) {
  Start();
  form->DropFiles({Drop(world.Dir + "one.zip", {"g1.bin"})});
  // Marking the directory does nothing alone. ClearAll(true) makes the paths list probe again, so
  // the only roms directory is now read-only. The merge then throws, Perform returns false, and
  // the frame and form are restored.
  readOnly.insert(world.EmuDir + "roms/");
  form->PathsList->ClearAll(true);  // probed again: now read-only
  desktop.Boxes.clear();
  EXPECT_FALSE(form->Perform([this] { form->MergeToolClick(); }));
  EXPECT_EQ(desktop.Boxes.back(),
            "error: No rom directory can be written to: the new roms cannot be merged.");
  EXPECT_FALSE(desktop.PleaseWaitVisible);
  EXPECT_TRUE(form->Enabled);
  EXPECT_FALSE(fs::exists(world.EmuDir + "roms/gamma.zip"));
}

}  // namespace
}  // namespace zk

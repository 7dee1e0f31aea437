// The main window's logic in-process, against a desktop that records what it
// is asked and answers from a script.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <set>

#include "AppWorld.h"
#include "RomWorld.h"
#include "ZipFixture.h"
#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"
#include "platform/SettingsFile.h"
#include "roms/PathsList.h"
#include "shell/Desktop.h"
#include "shell/MainForm.h"
#include "util/Errors.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// A tree that can be told to fail while it is filled.
struct FailingTree : TMemoryTreeView {
  bool Fail = false;
  TTreeNode* AddChild(TTreeNode* parent, std::string text, int picture, void* object) override {
    if (Fail) throw EZkError("the tree cannot grow");
    return TMemoryTreeView::AddChild(parent, std::move(text), picture, object);
  }
};

struct RecordingDesktop : TDesktop {
  std::vector<std::string> Boxes;  // "kind: text"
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

  TMsgAnswer MessageBox(const std::string& text, TMsgKind kind, TMsgButtons buttons) override {
    const char* kinds[] = {"information", "warning", "error", "confirmation"};
    Boxes.push_back(std::string(kinds[static_cast<int>(kind)]) + ": " + text);
    if (buttons == TMsgButtons::YesNo) return Yes ? TMsgAnswer::Yes : TMsgAnswer::No;
    return TMsgAnswer::Ok;
  }
  bool ChooseFile(const TFileChooser& chooser, std::string& path) override {
    Choosers.push_back(chooser);
    if (Files.empty()) return false;
    path = Files.front();
    Files.pop_front();
    return true;
  }
  bool ChooseDirectory(const std::string& initialDir, std::string& dir) override {
    DirStarts.push_back(initialDir);
    if (Dirs.empty()) return false;
    dir = Dirs.front();
    Dirs.pop_front();
    return true;
  }
  TModalResult ShowOptions(TformOptions&) override { return TModalResult::Cancel; }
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

struct Shell : testing::Test {
  zktest::AppWorld world{
      "zk_shell_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name())};
  fs::path previous = fs::current_path();
  std::set<std::string> readOnly;
  RecordingDesktop desktop;
  std::unique_ptr<TForm1> form;

  void SetUp() override {
    TPathsList::WriteProbe = [this](const std::string& d) {
      return fs::is_directory(d) && !readOnly.count(d);
    };
    TPathsList::MameIniPlaces = [](const std::string&) { return std::vector<std::string>{}; };
  }
  void TearDown() override {
    form.reset();
    TPathsList::WriteProbe = nullptr;
    TPathsList::MameIniPlaces = nullptr;
    fs::current_path(previous);
  }
  // Creates and shows the main window; the chooser answers the emulator.
  void Start() {
    desktop.Files.push_back(world.Mame.Path());
    form = std::make_unique<TForm1>(desktop);
    form->FormShow();
    ASSERT_FALSE(form->FirstShow) << form->StartError;
    desktop.Boxes.clear();
  }
};

TEST_F(Shell, TheEmulatorChooserIsPreparedFromTheCurrentPath) {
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
  EXPECT_FALSE(form->Perform([this] { form->CBFilterDestChange(); }));
  EXPECT_EQ(desktop.Boxes, (std::vector<std::string>{"error: the tree cannot grow"}));
  EXPECT_FALSE(desktop.PleaseWaitVisible);
  EXPECT_TRUE(form->Enabled);
}

TEST_F(Shell, StatusBarFollowsTheSelectionAndResetsOnExit) {
  Start();
  EXPECT_EQ(form->StatusPanels, (std::array<std::string, 4>{"file :", "rom :", "crc : ", ""}));
  form->MergeTreeViewEnter();  // nothing selected: unchanged
  EXPECT_EQ(form->StatusPanels[0], "file :");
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
  form->DroppedFiles.Add("/somewhere/new.zip");
  desktop.Files.push_back(second->Path());
  const int shows = desktop.ProgressShows;
  form->Changemameexe1Click();
  EXPECT_EQ(desktop.ProgressShows, shows + 1);
  EXPECT_FALSE(form->ProgressFrm.Visible);
  EXPECT_TRUE(form->Enabled);
  EXPECT_EQ(form->DroppedFiles.Count(), 0);
  EXPECT_TRUE(form->DropZoneList.empty());
  EXPECT_EQ(form->Statistics.Version, "M.A.M.E. v0.38");
  EXPECT_EQ(desktop.CountersAtShow, "//");  // the second showing starts empty
  EXPECT_EQ(form->ProgressFrm.Sets, "4");

  // A rejected choice followed by Cancel keeps the emulator in use.
  desktop.Files.push_back(world.Dir + "stdin-less");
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

  settings.WriteString("RomsPaths", roms + ";;" + world.Dir + "after/;");
  options.FormShow();
  EXPECT_EQ(options.RomsPaths, (std::vector<std::string>{roms}));
  EXPECT_EQ(options.ItemIndex, 0);

  // "Add..." starts in the emulator's directory and skips a listed directory.
  desktop.Dirs = {world.EmuDir + "ROMS", world.Dir + "extra"};
  options.Button1Click();
  options.Button1Click();
  options.Button1Click();  // cancelled
  EXPECT_EQ(desktop.DirStarts, (std::vector<std::string>(3, world.EmuDir)));
  EXPECT_EQ(options.RomsPaths, (std::vector<std::string>{roms, world.Dir + "extra/"}));
  options.Button2Click();  // removes the selected first line
  EXPECT_EQ(options.RomsPaths, (std::vector<std::string>{world.Dir + "extra/"}));

  // "mame.cfg": relative entries under the emulator's directory, "." last.
  zktest::WriteFile(world.EmuDir + "mame.cfg", "rompath = .; roms ;/abs/dir;;ignored\n");
  options.Button4Click();
  EXPECT_EQ(options.RomsPaths, (std::vector<std::string>{roms, "/abs/dir/", world.EmuDir}));
  fs::remove(world.EmuDir + "mame.cfg");
  options.Button4Click();
  EXPECT_EQ(desktop.Boxes, (std::vector<std::string>{"warning: Mame.cfg not found"}));
  EXPECT_EQ(options.RomsPaths.size(), 3u);

  // OK: every directory read-only keeps the dialog open and stores nothing.
  readOnly = {roms, "/abs/dir/", world.EmuDir};
  EXPECT_FALSE(options.OKClick());
  EXPECT_EQ(desktop.Boxes.back(), "warning: You must select at least one path on your HD.");
  EXPECT_EQ(form->PathsList->Count(), 0);
  EXPECT_EQ(settings.ReadString("RomsPaths"), roms + ";;" + world.Dir + "after/;");

  // One writable directory is enough; all are stored in list order.
  readOnly.erase(world.EmuDir);
  EXPECT_TRUE(options.OKClick());
  EXPECT_EQ(settings.ReadString("RomsPaths"), roms + ";/abs/dir/;" + world.EmuDir + ";");
  EXPECT_EQ(form->PathsList->Count(), 3);
  options.Button3Click();
  EXPECT_TRUE(options.RomsPaths.empty());
  EXPECT_FALSE(options.OKClick());
}

TEST_F(Shell, RepairCancelledInTheAuditDialogChangesNothing) {
  Start();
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
  zktest::WriteFile(roms + "gama.zip", zktest::BuildZip(gamma));
  Start();
  const auto before = zktest::Snapshot(roms);
  const std::string report = form->Games->WorkDir + "zkreport.txt";
  const std::string expected =
      "rename zip " + roms + "gama.zip to " + roms + "gamma.zip\r\n\r\n\r\n";
  desktop.AuditAnswer = {{false, false}};
  desktop.Yes = false;
  form->RepairToolClick();
  EXPECT_EQ(desktop.Opened, (std::vector<std::string>{report}));
  EXPECT_EQ(zktest::ReadFile(report), expected);
  EXPECT_EQ(desktop.Boxes, (std::vector<std::string>{"confirmation: Repair ?"}));
  EXPECT_EQ(zktest::Snapshot(roms), before);
  EXPECT_EQ(form->LastRepair, TRepairResult::Done);

  desktop.Yes = true;
  desktop.Boxes.clear();
  form->RepairToolClick();
  EXPECT_EQ(desktop.Boxes, (std::vector<std::string>{"confirmation: Repair ?"}));
  EXPECT_TRUE(fs::exists(roms + "gamma.zip"));
  EXPECT_FALSE(fs::exists(roms + "gama.zip"));
  EXPECT_EQ(form->LastRepair, TRepairResult::Done);
  // The tree shows gamma available now.
  bool gammaComplete = false;
  for (const TTreeNode* node : desktop.Mame.Roots())
    if (static_cast<const TGame*>(node->Object)->Name == "gamma")
      gammaComplete = static_cast<const TGame*>(node->Object)->Complete;
  EXPECT_TRUE(gammaComplete);
}

}  // namespace
}  // namespace zk

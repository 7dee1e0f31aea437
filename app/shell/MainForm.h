#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "roms/RepairResult.h"
#include "shell/AuditForm.h"
#include "shell/OptionsForm.h"
#include "shell/PleaseWaitFrm.h"
#include "shell/ProgressFrm.h"
#include "util/StringList.h"

namespace zk {

class TDesktop;
class TGamesList;
class TPathsList;
class TSettingsFile;
class TSrcRomList;
class TTreeNode;
class TTreeView;
struct TFileChooser;

// The "RomsPaths" text's directories: a ";" put in front when missing, then
// the text between each ";" and the next, up to the first empty one.
std::vector<std::string> RomsPathsElements(std::string text);

// The statistics of the main window, as shown.
struct TStatistics {
  std::string MameExe;
  std::string Version;
  std::string Sets;
  std::string Clones;
  std::string Roms;
};

// The main window's logic: the application's long-lived objects, the start
// sequence, the "Mame roms" tree with its filter and status bar, and the
// commands. It draws nothing itself: every window it needs is asked of the
// desktop.
class TForm1 {
 public:
  // Creates the objects and the private directories (FormCreate). EZkError
  // when a directory cannot be prepared or the archive libraries do not work.
  explicit TForm1(TDesktop& desktop);
  // Frees the objects (FormDestroy).
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // --- window state -------------------------------------------------------
  std::string Caption;
  bool Enabled = true;
  bool FirstShow = true;
  TStatistics Statistics;
  // The four panels of the status bar; the fourth is never written.
  std::array<std::string, 4> StatusPanels;
  std::vector<std::string> DropZoneList;
  int CbFilterSrc = 0;   // "All", "New"
  int CBFilterDest = 0;  // "All", "Available", "Missing"
  // The error that ended the start sequence (the program then ends).
  std::string StartError;

  // --- the application's objects ------------------------------------------
  std::unique_ptr<TSettingsFile> Settings;
  std::unique_ptr<TGamesList> Games;
  std::unique_ptr<TPathsList> PathsList;
  // The roms found in the dropped archives, and the report of their reading.
  std::unique_ptr<TSrcRomList> SrcRomList;
  TStrings DroppedFiles{TListOrder::Unsorted};

  TProgressFrm ProgressFrm;
  TPleaseWaitFrm PleaseWaitFrm;
  TformOptions formOptions;
  TAudit Audit;
  // How the last Repair command's repair ended (Done also when none ran).
  TRepairResult LastRepair = TRepairResult::Done;

  TDesktop& Desk() const { return desktop_; }
  void SetEnabled(bool enabled);

  // --- showing and the start sequence --------------------------------------
  // Runs the start sequence while FirstShow, then fills the statistics. An
  // error in the sequence is kept in StartError and ends the program.
  void FormShow();

  // --- the "Mame roms" tree -------------------------------------------------
  void FillMameTree(bool withPleaseWait);
  void CBFilterDestChange();
  // The status bar for node of either tree; nothing without a node.
  void TreeViewChange(const TTreeNode* node);
  void MergeTreeViewEnter();
  void MergeTreeViewExit();
  void TreeViewInEnter();
  void TreeViewInExit();

  // --- commands -------------------------------------------------------------
  void ReloadToolClick();      // Refresh
  void Play1Click();           // Play
  void Changemameexe1Click();  // Change mame exe...
  void Options1Click();
  void About2Click();
  void Quit1Click();
  void ClearToolClick();  // Clear windows
  // Repair: the audit options, the audit and its report, "Repair ?", the
  // repair; the availability and the tree are refreshed in every case.
  void RepairToolClick();

  // --- the new roms ---------------------------------------------------------
  // A drop on the drop zone, its paths in the drop's order: every ".zip"
  // file (any letter case) joins the drop zone and DroppedFiles, other files
  // and directories are ignored; then every archive dropped since the last
  // Clear is read again and the "New roms" tree refilled.
  void DropFiles(const std::vector<std::string>& paths);
  // Refills the "New roms" tree for CbFilterSrc ("All", "New").
  void CbFilterSrcChange();
  // Merge (after its confirmation), then both trees refilled.
  void MergeToolClick();
  // Writes the new-roms report to "srcreport.txt" in the work directory and
  // opens it; nothing without report lines.
  void ReportToolClick();

  // Runs a command; an error ends it and is shown in an error box. Returns
  // false when it failed.
  bool Perform(const std::function<void()>& command);

 private:
  // Steps 1 to 20 of the showing; false when the user abandoned it.
  bool RunStartSequence();
  // The emulator chooser until a file passes the check; false on Cancel.
  bool ChooseEmulator(const TFileChooser& chooser);
  TFileChooser EmulatorChooser() const;
  // The emulator check; an emulator whose answer cannot be read fails it.
  bool CheckEmulator();
  // Loads, scans, analyses and fills behind the progress window.
  void LoadWithProgress();
  void BindProgressWindow();
  void BindPleaseWait();
  void WriteEmulatorSettings();
  void FillStatistics();
  void SetPanels(const std::string& set, const std::string& clone, const std::string& crc);
  void Changed();

  TDesktop& desktop_;
};

}  // namespace zk

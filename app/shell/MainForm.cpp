/*
 * Builds the main window's logic on a TDesktop. The constructor routes the lower layers' message
 * boxes and end requests to the desktop through static callbacks, which the destructor clears. It
 * also creates the settings, the games database, the rom paths and the new-rom list. Each change
 * to the form's visible state ends in Changed, which asks the desktop to repaint the main window
 * from this object. The tree handlers show the selected node's set, clone and CRC in the status
 * panels.
 */
#include "shell/MainForm.h"

#include <exception>

#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"
#include "newroms/SrcRomList.h"
#include "platform/ProcessRunner.h"
#include "platform/SettingsFile.h"
#include "platform/WorkDirs.h"
#include "roms/PathsList.h"
#include "shell/Desktop.h"
#include "shell/ShellTexts.h"
#include "zip/ZipMaster.h"

namespace zk {

TForm1::TForm1(TDesktop& desktop)
    : ProgressFrm(desktop), PleaseWaitFrm(desktop), formOptions(*this), desktop_(desktop) {
  // Message boxes and the end of the program that the lower layers ask for.
  auto errorBox = [&desktop](const std::string& text) {
    desktop.MessageBox(text, TMsgKind::Error, TMsgButtons::Ok);
  };
  // These callbacks are static and capture the desktop by reference. The destructor resets each
  // one, so they reach the desktop only while this form exists.
  TGamesList::OnFatalError = errorBox;
  TGamesList::OnTerminate = [&desktop] { desktop.Terminate(); };
  TPathsList::ShowErrorBox = errorBox;
  TPathsList::ShowWarningBox = [&desktop](const std::string& text) {
    desktop.MessageBox(text, TMsgKind::Warning, TMsgButtons::Ok);
  };
  TPathsList::AskYesNo = [&desktop](const std::string& text) {
    return desktop.MessageBox(text, TMsgKind::Confirmation, TMsgButtons::YesNo) == TMsgAnswer::Yes;
  };
  TSrcRomList::ShowErrorBox = errorBox;
  TZipMaster::ShowMessageBox = errorBox;
  OnRestoreMainWindow = [&desktop] { desktop.RestoreMainWindow(); };

  const TWorkDirs dirs = PrepareWorkDirs();
  Settings = std::make_unique<TSettingsFile>(dirs.ConfigDir + "zelkovane.ini");
  Caption = texts::kCaption;
  FirstShow = true;
  Games = std::make_unique<TGamesList>(dirs.AppDir, dirs.WorkDir);
  PathsList = std::make_unique<TPathsList>();
  SrcRomList = std::make_unique<TSrcRomList>();
  DropZoneList = {texts::kDropZoneHint};
  // Only the first three panels get labels here, and SetPanels rewrites only those three; the
  // fourth starts empty.
  StatusPanels = {texts::kPanelFile, texts::kPanelRom, texts::kPanelCrc, ""};
  CbFilterSrc = 0;
  CBFilterDest = 0;
}

TForm1::~TForm1() {
  // The owned objects are released before the static callbacks are cleared, so any message they
  // raise while being destroyed still reaches the desktop.
  SrcRomList.reset();
  Games.reset();
  PathsList.reset();
  Settings.reset();
  DroppedFiles.Clear();
  TGamesList::OnFatalError = nullptr;
  TGamesList::OnTerminate = nullptr;
  TPathsList::ShowErrorBox = nullptr;
  TPathsList::ShowWarningBox = nullptr;
  TPathsList::AskYesNo = nullptr;
  TSrcRomList::ShowErrorBox = nullptr;
  TZipMaster::ShowMessageBox = nullptr;
  OnRestoreMainWindow = nullptr;
}

void TForm1::Changed() {
  desktop_.MainWindowChanged(*this);
}

void TForm1::SetEnabled(bool enabled) {
  Enabled = enabled;
  Changed();
}

// An exception derived from std::exception becomes an error box showing its text, and the result
// is false. Other exceptions pass through.
bool TForm1::Perform(const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (const std::exception& error) {
    desktop_.MessageBox(error.what(), TMsgKind::Error, TMsgButtons::Ok);
    return false;
  }
}

void TForm1::FillStatistics() {
  Statistics.Version = Games->MameVersion;
  Statistics.MameExe = Games->MameExe;
  Statistics.Sets = std::to_string(Games->SetsCount());
  Statistics.Clones = std::to_string(Games->ClonesCount());
  Statistics.Roms = std::to_string(Games->RomsCount());
  Changed();
}

// --- the "Mame roms" tree ---------------------------------------------------

void TForm1::FillMameTree(bool withPleaseWait) {
  // When withPleaseWait is set, the please-wait frame lives until this method returns, so it
  // covers the whole fill; otherwise no frame is shown.
  std::unique_ptr<TPleaseWaitFrame> frame;
  if (withPleaseWait) frame = std::make_unique<TPleaseWaitFrame>(PleaseWaitFrm, *this);
  // A filter outside 0 to 2 leaves the tree as it is; 0, 1 and 2 are cast straight to TTreeFilter.
  if (CBFilterDest >= 0 && CBFilterDest <= 2)
    Games->FillTreeView(desktop_.MergeTreeView(), static_cast<TTreeFilter>(CBFilterDest));
}

void TForm1::CBFilterDestChange() {
  FillMameTree(true);
}

void TForm1::SetPanels(const std::string& set, const std::string& clone, const std::string& crc) {
  StatusPanels[0] = texts::kPanelSet + set;
  StatusPanels[1] = texts::kPanelClone + clone;
  StatusPanels[2] = texts::kPanelCrc + crc;
  Changed();
}

void TForm1::TreeViewChange(const TTreeNode* node) {
  // With no node, the panels keep their current texts.
  if (!node) return;
  // Level 0 is a set and level 1 a clone under it. Anything deeper is a rom, found two levels
  // below its set, and its CRC fills the third panel.
  switch (node->Level()) {
    case 0:
      SetPanels(static_cast<const TGame*>(node->Object)->Name, "", "");
      break;
    case 1:
      SetPanels(static_cast<const TGame*>(node->Parent->Object)->Name,
                static_cast<const TClone*>(node->Object)->Name, "");
      break;
    default:
      SetPanels(static_cast<const TGame*>(node->Parent->Parent->Object)->Name,
                static_cast<const TClone*>(node->Parent->Object)->Name,
                static_cast<const TRom*>(node->Object)->Crc);
      break;
  }
}

void TForm1::MergeTreeViewEnter() {
  TreeViewChange(desktop_.MergeTreeView().Selected());
}
void TForm1::TreeViewInEnter() {
  TreeViewChange(desktop_.TreeViewIn().Selected());
}
// Leaving either tree resets the three panels to their bare labels.
void TForm1::MergeTreeViewExit() {
  SetPanels("", "", "");
}
void TForm1::TreeViewInExit() {
  SetPanels("", "", "");
}

}  // namespace zk

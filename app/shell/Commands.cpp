// The commands of the main window: Refresh, Play, Change mame exe, Options,
// About, Quit and Clear windows.
#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"
#include "newroms/SrcRomList.h"
#include "platform/ProcessRunner.h"
#include "platform/SettingsFile.h"
#include "roms/PathsList.h"
#include "shell/Desktop.h"
#include "shell/MainForm.h"
#include "shell/ShellTexts.h"

namespace zk {

void TForm1::ReloadToolClick() {
  if (desktop_.MessageBox(texts::kFullScan, TMsgKind::Information, TMsgButtons::YesNo) ==
      TMsgAnswer::No)
    return;
  TPleaseWaitFrame frame(PleaseWaitFrm, *this);
  PathsList->ClearAll(true);
  PathsList->ScanRoms(*Games, true);
  Games->AnalyseRoms(PathsList->ZipRomsByCrc);
  FillMameTree(true);
}

void TForm1::Play1Click() {
  const TTreeNode* node = desktop_.MergeTreeView().Selected();
  if (!node) {
    desktop_.MessageBox(texts::kChooseGame, TMsgKind::Information, TMsgButtons::Ok);
    return;
  }
  std::string game;
  switch (node->Level()) {
    case 0:
      game = static_cast<const TGame*>(node->Object)->Name;
      break;
    case 1:
      game = static_cast<const TClone*>(node->Object)->Name;
      break;
    default:
      game = static_cast<const TClone*>(node->Parent->Object)->Name;
      break;
  }
  // The emulator runs in its own directory; the program's current directory
  // is left as it is.
  RunAndWait({Games->MameExe, game}, TWaitMode::Wait, TWindowMode::Normal,
             TRunOptions{{}, {}, Games->MameDir});
}

void TForm1::Changemameexe1Click() {
  const std::string former = Games->MameExe;
  if (!ChooseEmulator(EmulatorChooser())) {
    // The database still belongs to the former emulator.
    Games->MameExe = former;
    return;
  }
  if (Games->MameExe == former) return;

  Settings->WriteString(texts::kRomsPaths, PathsList->ReadRomPath(Games->MameDir));
  BindProgressWindow();
  SetEnabled(false);
  {
    // The progress window closes and the main window comes back also when
    // the load fails; the error then ends the command here.
    struct Restore {
      TForm1& Form;
      ~Restore() {
        Form.ProgressFrm.Close();
        Form.SetEnabled(true);
      }
    } restore{*this};
    LoadWithProgress();
    FirstShow = false;
  }
  WriteEmulatorSettings();
  ClearToolClick();  // the new roms belonged to the former database
  BindPleaseWait();
  FillStatistics();
}

void TForm1::Options1Click() {
  if (desktop_.ShowOptions(formOptions) != TModalResult::Ok) return;
  TPleaseWaitFrame frame(PleaseWaitFrm, *this);
  PathsList->ScanRoms(*Games, false);
  Games->AnalyseRoms(PathsList->ZipRomsByCrc);
  FillMameTree(true);
}

void TForm1::About2Click() {
  desktop_.ShowAbout();
}

void TForm1::Quit1Click() {
  desktop_.Terminate();
}

void TForm1::ClearToolClick() {
  SrcRomList->Clear();
  desktop_.TreeViewIn().DeleteAll();
  SrcRomList->Report->Clear();
  DropZoneList.clear();
  DroppedFiles.Clear();
  Changed();
}

}  // namespace zk

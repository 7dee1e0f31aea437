// The showing of the main window: the start sequence that makes sure an
// emulator is known, loads the game database, scans the rom directories and
// fills the "Mame roms" tree; and the settings it keeps.
#include <exception>
#include <future>

#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"
#include "newroms/SrcRomList.h"
#include "platform/FreedMemory.h"
#include "platform/SettingsFile.h"
#include "roms/PathsList.h"
#include "shell/Desktop.h"
#include "shell/MainForm.h"
#include "shell/ShellTexts.h"
#include "util/TextUtils.h"

namespace zk {

std::vector<std::string> RomsPathsElements(std::string text) {
  if (text.empty() || text.front() != ';') text.insert(text.begin(), ';');
  std::vector<std::string> elements;
  for (int k = 1;; ++k) {
    std::string element = ExtractField(text, ';', ';', k);
    if (element.empty()) break;
    elements.push_back(std::move(element));
  }
  return elements;
}

void TForm1::FormShow() {
  if (FirstShow) {
    try {
      if (!RunStartSequence()) return;  // abandoned in the emulator chooser
    } catch (const std::exception& error) {
      // The program ends; the window closes when control returns to the
      // message loop.
      StartError = error.what();
      if (ProgressFrm.Visible) ProgressFrm.Close();
      desktop_.Terminate();
    }
  }
  FillStatistics();
}

TFileChooser TForm1::EmulatorChooser() const {
  TFileChooser chooser;
  chooser.Title = texts::kSelectMame;
  chooser.Filter = texts::kMameFilter;
  chooser.DefaultExt = texts::kMameDefaultExt;
  const std::string& exe = Games->MameExe;
  const size_t slash = exe.find_last_of('/');
  chooser.InitialDir = slash == std::string::npos ? "" : exe.substr(0, slash == 0 ? 1 : slash);
  chooser.HideReadOnly = true;
  chooser.MustExist = true;
  return chooser;
}

bool TForm1::CheckEmulator() {
  try {
    return Games->ReadMameVersion();
  } catch (const std::exception&) {
    // An executable that printed no version line is no usable emulator.
    return false;
  }
}

bool TForm1::ChooseEmulator(const TFileChooser& chooser) {
  for (;;) {
    std::string path;
    if (!desktop_.ChooseFile(chooser, path)) return false;
    Games->MameExe = path;
    if (CheckEmulator()) return true;
    desktop_.MessageBox(texts::kIncorrectMame, TMsgKind::Error, TMsgButtons::Ok);
  }
}

void TForm1::BindProgressWindow() {
  Games->OnProgress = [this](int percent) { ProgressFrm.SetProgress(percent); };
  Games->OnStatus = [this](const std::string& text) { ProgressFrm.SetStatus(text); };
  PathsList->OnProgress = Games->OnProgress;
  PathsList->OnStatus = Games->OnStatus;
  Games->OnVersion = [this](const std::string& version) { ProgressFrm.SetVersion(version); };
  Games->OnSetsCount = [this](int count) { ProgressFrm.SetSetsCount(count); };
  Games->OnClonesCount = [this](int count) { ProgressFrm.SetClonesCount(count); };
  Games->OnRomsCount = [this](int count) { ProgressFrm.SetRomsCount(count); };
}

void TForm1::BindPleaseWait() {
  Games->OnProgress = [this](int percent) { PleaseWaitFrm.SetProgress(percent); };
  Games->OnStatus = [this](const std::string& text) { PleaseWaitFrm.SetStatus(text); };
  PathsList->OnProgress = Games->OnProgress;
  PathsList->OnStatus = Games->OnStatus;
  Games->OnVersion = nullptr;
  Games->OnSetsCount = nullptr;
  Games->OnClonesCount = nullptr;
  Games->OnRomsCount = nullptr;
}

void TForm1::LoadWithProgress() {
  // The trees' nodes and the new roms point into the database about to be
  // reloaded.
  desktop_.MergeTreeView().DeleteAll();
  desktop_.TreeViewIn().DeleteAll();
  SrcRomList->Clear();
  ProgressFrm.Show();
  // The rom directories' caches need no game database: they are read on a
  // second thread while this one loads the database (the user interface
  // stays here), and the scan is finished once both are done. What that
  // thread freed is given back, so that the tree filled afterwards does not
  // take fresh memory beside it.
  std::future<TScanStart> scanStart =
      std::async(std::launch::async, [paths = PathsList.get(), appDir = Games->AppDir] {
        TScanStart start = paths->BeginScan(appDir, false);
        ReleaseFreedMemory();
        return start;
      });
  try {
    Games->LoadGames();
  } catch (...) {
    scanStart.wait();  // the second thread is done with the list before the error goes on
    throw;
  }
  PathsList->FinishScan(*Games, scanStart.get());
  Games->AnalyseRoms(PathsList->ZipRomsByCrc);
  FillMameTree(false);
}

void TForm1::WriteEmulatorSettings() {
  Settings->WriteString(texts::kMameExe, Games->MameExe);
  Settings->WriteString(texts::kMameVersion, Games->MameVersion);
  Settings->WriteString(texts::kVersion, texts::kVersionValue);
}

bool TForm1::RunStartSequence() {
  const bool firstRun = !Settings->KeyExists(texts::kSettingsKey);
  if (firstRun) desktop_.MessageBox(texts::kWelcome, TMsgKind::Information, TMsgButtons::Ok);
  Settings->OpenKey(texts::kSettingsKey, true);
  if (!Settings->ValueExists(texts::kVersion))
    Settings->WriteString(texts::kVersion, texts::kVersionValue);
  if (!Settings->ValueExists(texts::kMameExe)) Settings->WriteString(texts::kMameExe, "");
  if (!Settings->ValueExists(texts::kMameVersion)) Settings->WriteString(texts::kMameVersion, "");

  Games->MameExe = Settings->ReadString(texts::kMameExe);
  if (!CheckEmulator() && !ChooseEmulator(EmulatorChooser())) return false;
  if (!firstRun && Settings->ReadString(texts::kMameVersion) != Games->MameVersion)
    desktop_.MessageBox(texts::kNewMameVersion, TMsgKind::Information, TMsgButtons::Ok);

  PathsList->ClearAll(false);
  const std::string romsPaths = Settings->ReadString(texts::kRomsPaths);
  if (CompactSpaces(romsPaths).empty()) {
    Settings->WriteString(texts::kRomsPaths, PathsList->ReadRomPath(Games->MameDir));
  } else {
    for (const std::string& dir : RomsPathsElements(romsPaths)) PathsList->AddPath(dir);
  }

  Changed();
  ProgressFrm.Caption = texts::kCaption;
  ProgressFrm.Version = Games->MameVersion;
  BindProgressWindow();
  LoadWithProgress();
  ProgressFrm.Close();
  FirstShow = false;
  BindPleaseWait();
  WriteEmulatorSettings();
  return true;
}

}  // namespace zk

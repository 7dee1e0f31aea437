// The commands of the new roms: the drop, the "New roms" tree's filter,
// Merge and Report (Clear windows is with the other commands).
#include <filesystem>
#include <set>
#include <system_error>

#include "gamedb/GamesList.h"
#include "gamedb/TreeView.h"
#include "newroms/SrcRomList.h"
#include "roms/PathsList.h"
#include "shell/Desktop.h"
#include "shell/MainForm.h"
#include "shell/ShellTexts.h"
#include "util/TextCompare.h"
#include "util/TextFile.h"
#include "util/TextUtils.h"

namespace zk {
namespace {

// A dropped path the drop zone takes: its extension is ".zip" in any letter
// case, and it is no directory.
bool IsDroppedArchive(const std::string& path) {
  const std::string name = ExtractName(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || FoldCase(name.substr(dot)) != ".zip") return false;
  std::error_code ec;
  return !std::filesystem::is_directory(path, ec);
}

}  // namespace

void TForm1::DropFiles(const std::vector<std::string>& paths) {
  TPleaseWaitFrame frame(PleaseWaitFrm, *this);
  for (const std::string& path : paths) {
    // The whole path is kept, however long.
    if (!IsDroppedArchive(path)) continue;
    DropZoneList.push_back(path);
    DroppedFiles.Add(path);
  }
  SrcRomList->ReadZipFiles(DroppedFiles, *Games);
  CbFilterSrcChange();
  Changed();
}

void TForm1::CbFilterSrcChange() {
  TPleaseWaitFrame frame(PleaseWaitFrm, *this);
  TTreeView& tree = desktop_.TreeViewIn();
  tree.DeleteAll();
  if (CbFilterSrc == 0)
    Games->FillSrcTreeAll(tree, *SrcRomList);
  else if (CbFilterSrc == 1)
    Games->FillSrcTreeNew(tree, *SrcRomList);
}

void TForm1::MergeToolClick() {
  if (desktop_.MessageBox(texts::kMergeConfirm, TMsgKind::Confirmation, TMsgButtons::OkCancel) !=
      TMsgAnswer::Ok)
    return;
  TPleaseWaitFrame frame(PleaseWaitFrm, *this);
  // The archives that bring a rom the collection lacks, each once, in the
  // order they were first met.
  TStrings zipsToMerge(TListOrder::Unsorted);
  std::set<std::string> taken;
  for (auto item : *SrcRomList) {
    const TSrcRom* src = item.Object;
    if (src->Rom->Status != kRomFound && taken.insert(src->ZipFile).second)
      zipsToMerge.Add(src->ZipFile);
  }
  // Whatever the merge did before an error is shown in the trees.
  auto showMerged = [this] {
    Games->ComputeSetStatus();
    FillMameTree(true);
    CbFilterSrcChange();
  };
  try {
    PathsList->MergeNewRoms(*Games, zipsToMerge);
  } catch (...) {
    showMerged();
    throw;
  }
  showMerged();
}

void TForm1::ReportToolClick() {
  if (SrcRomList->Report->Count() == 0) return;
  const std::string path = Games->WorkDir + texts::kSrcReportFile;
  SaveToFile(*SrcRomList->Report, path);
  desktop_.OpenTextFile(path);
}

}  // namespace zk

// The Repair command: the audit options, the audit and its report, the
// repair, and the refresh of the "Mame roms" tree.
#include "gamedb/GamesList.h"
#include "roms/PathsList.h"
#include "shell/Desktop.h"
#include "shell/MainForm.h"
#include "shell/ShellTexts.h"
#include "util/TextFile.h"

namespace zk {

void TForm1::RepairToolClick() {
  LastRepair = TRepairResult::Done;
  TStrings fixOps;
  TStrings report;
  Audit.CBDeleteFiles = PathsList->DeleteFiles;
  Audit.CBDeleteRoms = PathsList->DeleteRoms;
  if (desktop_.ShowAudit(Audit) != TModalResult::Ok) return;
  // For this run of the program only: the options are not saved.
  PathsList->DeleteFiles = Audit.CBDeleteFiles;
  PathsList->DeleteRoms = Audit.CBDeleteRoms;

  // The availability and the tree are refreshed however the command ends.
  auto refresh = [this] {
    Games->AnalyseRoms(PathsList->ZipRomsByCrc);
    FillMameTree(true);
  };
  try {
    bool planned = false;
    {
      TPleaseWaitFrame frame(PleaseWaitFrm, *this);
      planned = PathsList->Audit(*Games, fixOps, report);
    }
    if (fixOps.Count() > 0) {
      const std::string reportFile = Games->WorkDir + texts::kAuditReport;
      SaveToFile(report, reportFile);
      desktop_.OpenTextFile(reportFile);
      if (desktop_.MessageBox(texts::kRepairQuestion, TMsgKind::Confirmation, TMsgButtons::YesNo) ==
          TMsgAnswer::Yes) {
        TPleaseWaitFrame frame(PleaseWaitFrm, *this);
        LastRepair = PathsList->Repair(*Games, fixOps);
      }
    } else if (planned) {
      desktop_.MessageBox(texts::kRomsClean, TMsgKind::Information, TMsgButtons::Ok);
    } else {
      // Nothing could be planned; the audit said why.
      LastRepair = TRepairResult::Incomplete;
    }
  } catch (...) {
    LastRepair = TRepairResult::Incomplete;
    refresh();
    throw;
  }
  refresh();
}

}  // namespace zk

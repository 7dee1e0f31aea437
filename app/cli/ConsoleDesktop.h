#pragma once

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "gamedb/TreeView.h"
#include "shell/Desktop.h"

namespace zk {

// How confirmations are answered.
enum class TConfirmMode { Ask, Yes, No };

// What the options dialog does when the console shows it.
struct TOptionsScript {
  enum class TAction { Show, Set, MameCfg } Action = TAction::Show;
  std::vector<std::string> Dirs;  // for Set
};

// How the audit-options dialog is answered: OK with exactly these boxes
// checked.
struct TAuditScript {
  bool DeleteRoms = false;
  bool DeleteFiles = false;
};

// The window system of the console program: message boxes print their text
// (errors and warnings on standard error), confirmations are answered by the
// mode (on a terminal, by the user), choosers take the answers given in
// advance, progress is one updating line on a terminal's standard error.
class TConsoleDesktop : public TDesktop {
 public:
  explicit TConsoleDesktop(TConfirmMode mode) : mode_(mode) {}

  // The emulator chooser's answer the next time it opens (then Cancel).
  void SetFileAnswer(std::optional<std::string> path) { fileAnswer_ = std::move(path); }
  bool FileAnswerPending() const { return fileAnswer_.has_value(); }
  // What the options dialog does the next time it is shown.
  void SetOptionsScript(TOptionsScript script) { optionsScript_ = std::move(script); }
  // The boxes the audit-options dialog is answered with the next time.
  void SetAuditScript(TAuditScript script) { auditScript_ = script; }
  // Whether the last options dialog refused its OK.
  bool OptionsRefused() const { return optionsRefused_; }
  bool Terminated() const { return terminated_; }
  TMemoryTreeView& MameTree() { return mergeTree_; }
  TMemoryTreeView& NewRomsTree() { return treeIn_; }
  // How many error and warning boxes were shown so far.
  int Problems() const { return problems_; }

  TMsgAnswer MessageBox(const std::string& text, TMsgKind kind, TMsgButtons buttons) override;
  bool ChooseFile(const TFileChooser& chooser, std::string& path) override;
  bool ChooseDirectory(const std::string& initialDir, std::string& dir) override;
  TModalResult ShowOptions(TformOptions& options) override;
  TModalResult ShowAudit(TAudit& audit) override;
  void ShowAbout() override;
  void OpenTextFile(const std::string& path) override;
  TTreeView& MergeTreeView() override { return mergeTree_; }
  TTreeView& TreeViewIn() override { return treeIn_; }
  void MainWindowChanged(const TForm1&) override {}
  void ProgressWindowChanged(const TProgressFrm& window) override;
  void PleaseWaitChanged(const TPleaseWaitFrm& window) override;
  void ProcessMessages() override {}
  void RestoreMainWindow() override {}
  void Terminate() override { terminated_ = true; }

 private:
  // Draws the progress line (a terminal only); visible false erases it.
  void DrawProgress(bool visible, const std::string& status, int percent);
  void EraseProgress();
  // The user's answer on a terminal; false without a terminal.
  bool AskUser(bool& yes);

  TConfirmMode mode_;
  std::optional<std::string> fileAnswer_;
  TOptionsScript optionsScript_;
  TAuditScript auditScript_;
  bool optionsRefused_ = false;
  bool terminated_ = false;
  int problems_ = 0;
  // Progress is drawn only on a terminal; asked once, not per report.
  const bool progressTerminal_ = ::isatty(STDERR_FILENO) != 0;
  bool progressShown_ = false;
  std::string drawnStatus_;
  int drawnPercent_ = -1;
  TMemoryTreeView mergeTree_;
  TMemoryTreeView treeIn_;
};

}  // namespace zk

#pragma once

#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "shell/Desktop.h"

namespace zk {

class TAboutBox;
class TAuditDialog;
class TMainWindow;
class TOptionsDialog;
class TPleaseWaitWindow;
class TProgressWindow;
class TQtTreeView;

// The window system of the desktop program: the main window, the progress,
// please-wait and about windows, the options and audit-options dialogs,
// message boxes and the file choosers, in Qt Widgets. Long work runs inside
// the command that started it; each progress report lets pending window
// events be processed (at most every few milliseconds), so that the windows
// repaint and the desktop sees the program answering. User input waits
// until the command is over.
class TQtDesktop : public TDesktop {
 public:
  // Creates the windows, the main window first (hidden).
  TQtDesktop();
  ~TQtDesktop() override;

  // Connects the windows to the main window's logic.
  void Attach(TForm1& form);
  // Shows the main window, centred on its screen.
  void ShowMainWindow();

  TMainWindow& MainWindow() const { return *main_; }
  TProgressWindow& ProgressWindow() const { return *progress_; }
  TPleaseWaitWindow& PleaseWaitWindow() const { return *pleaseWait_; }
  TAboutBox& AboutBox() const { return *about_; }
  TOptionsDialog& OptionsDialog() const { return *options_; }
  TAuditDialog& AuditDialog() const { return *audit_; }
  TQtTreeView& MameTree() const { return *mergeTree_; }
  TQtTreeView& NewRomsTree() const { return *treeIn_; }

  // Called when the program is asked to end (the application quits).
  std::function<void()> OnTerminate;
  bool Terminated() const { return terminated_; }

  TMsgAnswer MessageBox(const std::string& text, TMsgKind kind, TMsgButtons buttons) override;
  bool ChooseFile(const TFileChooser& chooser, std::string& path) override;
  bool ChooseDirectory(const std::string& initialDir, std::string& dir) override;
  TModalResult ShowOptions(TformOptions& options) override;
  TModalResult ShowAudit(TAudit& audit) override;
  void ShowAbout() override;
  void OpenTextFile(const std::string& path) override;
  TTreeView& MergeTreeView() override;
  TTreeView& TreeViewIn() override;
  void MainWindowChanged(const TForm1& form) override;
  void ProgressWindowChanged(const TProgressFrm& window) override;
  void PleaseWaitChanged(const TPleaseWaitFrm& window) override;
  void ProcessMessages() override;
  void RestoreMainWindow() override;
  void Terminate() override;

  // The audit options before a Repair: true when left with "&Ok", the two
  // options then as the boxes were left.
  bool ShowAuditOptions(bool& deleteRoms, bool& deleteFiles);

 private:
  // Lets pending window events be processed now, whatever the pace.
  void ProcessMessagesNow();

  std::unique_ptr<TQtTreeView> treeIn_;
  std::unique_ptr<TQtTreeView> mergeTree_;
  std::unique_ptr<TMainWindow> main_;
  TProgressWindow* progress_;
  TAboutBox* about_;
  TPleaseWaitWindow* pleaseWait_;
  TOptionsDialog* options_;
  TAuditDialog* audit_;
  QElapsedTimer sinceEvents_;
  bool terminated_ = false;
};

}  // namespace zk

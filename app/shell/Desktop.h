#pragma once

#include <string>

namespace zk {

class TTreeView;
class TProgressFrm;
class TPleaseWaitFrm;
class TformOptions;
class TAudit;
class TForm1;

// The kinds of modal message box, each with its icon.
enum class TMsgKind { Information, Warning, Error, Confirmation };
// The fixed button sets.
enum class TMsgButtons { Ok, OkCancel, YesNo };
// The button pressed.
enum class TMsgAnswer { Ok, Cancel, Yes, No };
// How a modal dialog was closed.
enum class TModalResult { Ok, Cancel };

// What an open-file dialog is asked to show.
struct TFileChooser {
  std::string Title;
  std::string Filter;  // "Description (*.ext)|*.EXT"
  std::string DefaultExt;
  std::string InitialDir;
  bool HideReadOnly = false;
  bool MustExist = false;
};

// The window system as the main window's logic sees it. The Qt program and
// the console program each implement it; tests record what is asked of it.
// Calls come from the one user-interface thread.
class TDesktop {
 public:
  virtual ~TDesktop() = default;

  // A modal message box; returns the button pressed.
  virtual TMsgAnswer MessageBox(const std::string& text, TMsgKind kind, TMsgButtons buttons) = 0;
  // The open-file dialog; false on Cancel, else path is the chosen file.
  virtual bool ChooseFile(const TFileChooser& chooser, std::string& path) = 0;
  // The directory chooser (existing directories only), starting in
  // initialDir; false on Cancel.
  virtual bool ChooseDirectory(const std::string& initialDir, std::string& dir) = 0;
  // Shows the options dialog modally. The dialog's handlers are the
  // methods of options; OK closes only when OKClick allows it.
  virtual TModalResult ShowOptions(TformOptions& options) = 0;
  // Shows the audit-options dialog modally with its boxes as set in audit;
  // OK leaves them as the user set them (Cancel or the close box: Cancel).
  virtual TModalResult ShowAudit(TAudit& audit) = 0;
  // Shows the about box modally until "Close".
  virtual void ShowAbout() = 0;
  // Opens a text file in the desktop's text viewer, without waiting.
  virtual void OpenTextFile(const std::string& path) = 0;

  // The two trees of the main window.
  virtual TTreeView& MergeTreeView() = 0;
  virtual TTreeView& TreeViewIn() = 0;

  // The windows' contents changed: repaint them from the objects.
  virtual void MainWindowChanged(const TForm1& form) = 0;
  virtual void ProgressWindowChanged(const TProgressFrm& window) = 0;
  virtual void PleaseWaitChanged(const TPleaseWaitFrm& window) = 0;

  // Lets pending window messages be processed (repaints).
  virtual void ProcessMessages() = 0;
  // Brings the main window back to the front after a started program.
  virtual void RestoreMainWindow() = 0;
  // Asks the application to end once control returns to its message loop.
  virtual void Terminate() = 0;
};

}  // namespace zk

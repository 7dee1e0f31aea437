#pragma once

#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;

namespace zk {

class TformOptions;

// The options dialog: the rom directories of the "RomsPaths" setting in a
// list, with "Clear", "mame.cfg", "Remove" and "Add...". Every button runs
// the handler of the shell's TformOptions and shows its list again; "OK"
// closes only when OKClick accepts the directories.
class TOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  // guard runs a handler and shows an error that ends it.
  TOptionsDialog(QWidget* parent, std::function<void(const std::function<void()>&)> guard);
  // Shows the dialog modally for options; true when it closed with OK.
  bool Execute(TformOptions& options);

  QListWidget* RomsPaths;
  QPushButton* Button3;  // Clear
  QPushButton* Button4;  // mame.cfg
  QPushButton* Button2;  // Remove
  QPushButton* Button1;  // Add...
  QPushButton* OK;
  QPushButton* Cancel;

 private:
  // Runs a handler with the list's selection handed over and shown back.
  void Handle(const std::function<void(TformOptions&)>& handler);
  void ShowLines();
  void OKClick();

  std::function<void(const std::function<void()>&)> guard_;
  TformOptions* options_ = nullptr;
};

}  // namespace zk

#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace zk {

class TProgressFrm;

// The start-up progress window: version, the three counters, the status line
// and the bar, drawn from the shell's TProgressFrm. No title-bar buttons;
// the user cannot close it.
class TProgressWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TProgressWindow(QWidget* parent);
  // Shows, hides and fills the window as frm says.
  void ShowState(const TProgressFrm& frm);

  QLabel* VersionLine;
  QLabel* Sets;
  QLabel* Clones;
  QLabel* Roms;
  QLabel* Status;
  QProgressBar* Bar;

 public slots:
  void reject() override {}  // Escape does not close it

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace zk

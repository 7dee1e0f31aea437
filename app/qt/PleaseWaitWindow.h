#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace zk {

class TPleaseWaitFrm;

// The please-wait window of the long commands: the status line WaitInfo and
// the bar WaitProgressBar, with the hour-glass pointer over all of it. No
// title-bar buttons; the user cannot close it.
class TPleaseWaitWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TPleaseWaitWindow(QWidget* parent);
  // Shows, hides and fills the window as frm says.
  void ShowState(const TPleaseWaitFrm& frm);

  QLabel* WaitInfo;
  QProgressBar* WaitProgressBar;

 public slots:
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace zk

#pragma once

#include <string>

namespace zk {

class TDesktop;
class TForm1;

// The please-wait window that frames every long command: a status line and
// a bar, drawn by the desktop.
class TPleaseWaitFrm {
 public:
  explicit TPleaseWaitFrm(TDesktop& desktop) : desktop_(desktop) {}

  const std::string Caption = "Please wait...";
  std::string WaitInfo;
  int WaitProgressBar = 0;  // 0..100
  bool Visible = false;

  // Disables form, empties the line and the bar, shows the window and lets
  // it be painted at once.
  void ShowPleaseWait(TForm1& form);
  // Enables form, empties the line and the bar and hides the window. Calls
  // do not nest: a hide always re-enables form; a hide without a show is
  // harmless.
  void HidePleaseWait(TForm1& form);

  // Event receivers.
  void SetProgress(int percent);
  void SetStatus(const std::string& text);

 private:
  void Changed();
  TDesktop& desktop_;
};

// Shows the please-wait window for its lifetime: hidden again also when an
// error passes through.
class TPleaseWaitFrame {
 public:
  TPleaseWaitFrame(TPleaseWaitFrm& window, TForm1& form) : window_(window), form_(form) {
    window_.ShowPleaseWait(form_);
  }
  ~TPleaseWaitFrame() { window_.HidePleaseWait(form_); }
  TPleaseWaitFrame(const TPleaseWaitFrame&) = delete;
  TPleaseWaitFrame& operator=(const TPleaseWaitFrame&) = delete;

 private:
  TPleaseWaitFrm& window_;
  TForm1& form_;
};

}  // namespace zk

/*
 * Holds the please-wait window's state and hands every change to the desktop to draw. Processing
 * messages after each change lets the window repaint during long work on this thread.
 */
#include "shell/PleaseWaitFrm.h"

#include <algorithm>

#include "shell/Desktop.h"
#include "shell/MainForm.h"

namespace zk {

void TPleaseWaitFrm::Changed() {
  desktop_.PleaseWaitChanged(*this);
  desktop_.ProcessMessages();
}

void TPleaseWaitFrm::ShowPleaseWait(TForm1& form) {
  form.SetEnabled(false);
  WaitInfo.clear();
  WaitProgressBar = 0;
  Visible = true;
  Changed();
}

void TPleaseWaitFrm::HidePleaseWait(TForm1& form) {
  form.SetEnabled(true);
  WaitInfo.clear();
  WaitProgressBar = 0;
  desktop_.ProcessMessages();
  Visible = false;
  desktop_.PleaseWaitChanged(*this);
}

void TPleaseWaitFrm::SetProgress(int percent) {
  // 150 shows as 100, and -5 shows as 0.
  WaitProgressBar = std::clamp(percent, 0, 100);
  Changed();
}

void TPleaseWaitFrm::SetStatus(const std::string& text) {
  WaitInfo = text;
  Changed();
}

}  // namespace zk

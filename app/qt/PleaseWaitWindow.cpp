/*
 * Shows a non-modal wait window that ShowState fills from the shell's TPleaseWaitFrm, showing or
 * hiding it only when its visibility differs from the frame's. Because reject is empty and the
 * close event is ignored, only ShowState can hide it.
 */
#include "qt/PleaseWaitWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include "qt/WindowLook.h"
#include "shell/PleaseWaitFrm.h"

namespace zk {

TPleaseWaitWindow::TPleaseWaitWindow(QWidget* parent) : QDialog(parent, kNoTitleButtons) {
  setObjectName("PleaseWaitFrm");
  setModal(false);
  // The wait cursor applies over the whole dialog, its children included.
  setCursor(Qt::WaitCursor);
  auto* grid = new QGridLayout(this);
  grid->addWidget(MakeDecoration(this), 0, 0, 2, 1, Qt::AlignTop);
  WaitInfo = new QLabel(this);
  WaitInfo->setMinimumWidth(240);
  grid->addWidget(WaitInfo, 0, 1);
  WaitProgressBar = new QProgressBar(this);
  WaitProgressBar->setRange(0, 100);
  WaitProgressBar->setTextVisible(false);
  grid->addWidget(WaitProgressBar, 1, 1);
  setFixedSize(340, 80);
}

void TPleaseWaitWindow::ShowState(const TPleaseWaitFrm& frm) {
  setWindowTitle(Q(frm.Caption));
  WaitInfo->setText(Q(frm.WaitInfo));
  WaitProgressBar->setValue(frm.WaitProgressBar);
  if (frm.Visible && !isVisible()) {
    show();
    CenterOnScreen(this);
    raise();
  } else if (!frm.Visible && isVisible()) {
    hide();
  }
}

void TPleaseWaitWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
}

}  // namespace zk

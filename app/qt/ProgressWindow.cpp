/*
 * Shows the start-up progress window, built once and driven by ShowState. ShowState copies the
 * shell's TProgressFrm into the labels and the bar, and shows or hides the window only when its
 * visibility differs from the frame's. Escape and the close box are both ignored, so only
 * ShowState hides it.
 */
#include "qt/ProgressWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "qt/WindowLook.h"
#include "shell/ProgressFrm.h"

namespace zk {

TProgressWindow::TProgressWindow(QWidget* parent) : QDialog(parent, kNoTitleButtons) {
  setObjectName("ProgressFrm");
  setModal(false);
  auto* outer = new QVBoxLayout(this);
  auto* group = new QGroupBox(tr("Loading. Please wait..."), this);
  outer->addWidget(group);
  auto* grid = new QGridLayout(group);

  // The decoration spans rows 0 and 1 in column 0; beside it the version caption and the bold,
  // centred version line span columns 1 to 4.
  grid->addWidget(MakeDecoration(group), 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(new QLabel(tr("Version :"), group), 0, 1, 1, 4);
  VersionLine = new QLabel(group);
  QFont bold = VersionLine->font();
  bold.setBold(true);
  VersionLine->setFont(bold);
  VersionLine->setAlignment(Qt::AlignCenter);
  grid->addWidget(VersionLine, 1, 1, 1, 4);

  // Adds a right-aligned caption in row 2 at column and its value label at column+1, so the three
  // counters fill columns 0 to 5.
  auto counter = [&](const QString& caption, int column) {
    grid->addWidget(new QLabel(caption, group), 2, column, Qt::AlignRight);
    auto* value = new QLabel(group);
    value->setMinimumWidth(60);
    grid->addWidget(value, 2, column + 1);
    return value;
  };
  Sets = counter(tr("Sets :"), 0);
  Clones = counter(tr("Clones :"), 2);
  Roms = counter(tr("Roms :"), 4);

  Status = new QLabel(group);
  Status->setFont(bold);
  QPalette blue = Status->palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 128));
  Status->setPalette(blue);
  grid->addWidget(Status, 3, 0, 1, 6);
  Bar = new QProgressBar(group);
  Bar->setRange(0, 100);
  Bar->setTextVisible(false);
  grid->addWidget(Bar, 4, 0, 1, 6);
  setFixedSize(360, 190);
}

void TProgressWindow::ShowState(const TProgressFrm& frm) {
  setWindowTitle(Q(frm.Caption));
  VersionLine->setText(Q(frm.Version));
  Sets->setText(Q(frm.Sets));
  Clones->setText(Q(frm.Clones));
  Roms->setText(Q(frm.Roms));
  Status->setText(Q(frm.Status));
  Bar->setValue(frm.Progress);
  if (frm.Visible && !isVisible()) {
    show();
    CenterOnScreen(this);
    raise();
  } else if (!frm.Visible && isVisible()) {
    hide();
  }
}

void TProgressWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
}

}  // namespace zk

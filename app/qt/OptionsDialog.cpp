/*
 * Shows the shell's TformOptions as a modal dialog. Execute points options_ at the form, runs its
 * FormShow through guard_, fills the list and blocks in exec(). Afterwards options_ is cleared, so
 * a handler reached outside Execute does nothing. Each list button goes through Handle, which
 * passes on the selected row, runs the form's handler under guard_ and refills the list from the
 * form.
 */
#include "qt/OptionsDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "qt/WindowLook.h"
#include "shell/OptionsForm.h"

namespace zk {

TOptionsDialog::TOptionsDialog(QWidget* parent,
                               std::function<void(const std::function<void()>&)> guard)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), guard_(std::move(guard)) {
  setObjectName("formOptions");
  setWindowTitle(tr("Options"));
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  auto* general = new QWidget(pages);
  pages->addTab(general, tr("General"));
  auto* pageLayout = new QVBoxLayout(general);
  auto* group = new QGroupBox(tr("Roms directories"), general);
  pageLayout->addWidget(group);
  auto* groupLayout = new QVBoxLayout(group);
  RomsPaths = new QListWidget(group);
  groupLayout->addWidget(RomsPaths);
  auto* row = new QHBoxLayout;
  Button3 = new QPushButton(tr("Clear"), group);
  Button4 = new QPushButton(tr("mame.cfg"), group);
  Button2 = new QPushButton(tr("Remove"), group);
  Button1 = new QPushButton(tr("Add..."), group);
  // A focused list button does not become the default, so Enter presses OK.
  for (QPushButton* button : {Button3, Button4, Button2, Button1}) {
    button->setAutoDefault(false);
    row->addWidget(button);
  }
  groupLayout->addLayout(row);
  layout->addWidget(pages);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  OK = new QPushButton(tr("OK"), this);
  Cancel = new QPushButton(tr("Cancel"), this);
  OK->setDefault(true);
  bottom->addWidget(OK);
  bottom->addWidget(Cancel);
  layout->addLayout(bottom);

  connect(Button1, &QPushButton::clicked, this,
          [this] { Handle([](TformOptions& options) { options.Button1Click(); }); });
  connect(Button2, &QPushButton::clicked, this,
          [this] { Handle([](TformOptions& options) { options.Button2Click(); }); });
  connect(Button3, &QPushButton::clicked, this,
          [this] { Handle([](TformOptions& options) { options.Button3Click(); }); });
  connect(Button4, &QPushButton::clicked, this,
          [this] { Handle([](TformOptions& options) { options.Button4Click(); }); });
  connect(OK, &QPushButton::clicked, this, &TOptionsDialog::OKClick);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(389, 258);
}

bool TOptionsDialog::Execute(TformOptions& options) {
  options_ = &options;
  guard_([&options] { options.FormShow(); });
  ShowLines();
  CenterOnScreen(this);
  const bool ok = exec() == QDialog::Accepted;
  options_ = nullptr;
  return ok;
}

void TOptionsDialog::ShowLines() {
  RomsPaths->clear();
  for (const std::string& line : options_->RomsPaths) RomsPaths->addItem(Q(line));
  // An ItemIndex outside the list, such as -1, leaves no current row.
  if (options_->ItemIndex >= 0 && options_->ItemIndex < RomsPaths->count())
    RomsPaths->setCurrentRow(options_->ItemIndex);
}

void TOptionsDialog::Handle(const std::function<void(TformOptions&)>& handler) {
  if (!options_) return;
  TformOptions& options = *options_;
  // The form gets -1 when the current item is not selected, e.g. when row 2 is current but its
  // selection has been cleared.
  options.ItemIndex = RomsPaths->currentItem() && RomsPaths->currentItem()->isSelected()
                          ? RomsPaths->currentRow()
                          : -1;
  guard_([&options, &handler] { handler(options); });
  // Refilling afterwards shows whatever the handler changed, also when guard_ caught an error.
  ShowLines();
}

void TOptionsDialog::OKClick() {
  if (!options_) return;
  TformOptions& options = *options_;
  bool accepted = false;
  // The dialog closes only when OKClick returns true; when it throws, guard_ shows the error,
  // accepted stays false and the dialog stays open.
  guard_([&options, &accepted] { accepted = options.OKClick(); });
  if (accepted) accept();
}

}  // namespace zk

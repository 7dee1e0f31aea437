/*
 * Builds the audit-options dialog, two check boxes in a group above OK and Cancel, and runs it
 * through Execute: the caller's values set the boxes, the dialog runs modally, and the boxes are
 * copied back only when it is accepted.
 */
#include "qt/AuditDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace zk {

TAuditDialog::TAuditDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("Audit");
  setWindowTitle(tr("Audit"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  auto* group = new QGroupBox(tr("Audit options"), this);
  auto* boxes = new QVBoxLayout(group);
  CBDeleteRoms = new QCheckBox(tr("Delete unknown roms"), group);
  CBDeleteFiles = new QCheckBox(tr("Delete unknown files"), group);
  boxes->addWidget(CBDeleteRoms);
  boxes->addWidget(CBDeleteFiles);
  layout->addWidget(group);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(tr("&Ok"), QDialogButtonBox::AcceptRole);
  buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
  // OK is the default button, so Enter accepts the dialog.
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // The dialog keeps a fixed 248 by 130 pixel size.
  setFixedSize(248, 130);
}

bool TAuditDialog::Execute(bool& deleteRoms, bool& deleteFiles) {
  CBDeleteRoms->setChecked(deleteRoms);
  CBDeleteFiles->setChecked(deleteFiles);
  // A rejected dialog returns false and leaves both outputs as they came in.
  if (exec() != QDialog::Accepted) return false;
  deleteRoms = CBDeleteRoms->isChecked();
  deleteFiles = CBDeleteFiles->isChecked();
  return true;
}

}  // namespace zk

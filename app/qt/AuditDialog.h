#pragma once

#include <QDialog>

class QCheckBox;

namespace zk {

// The audit-options dialog shown before each Repair: "Delete unknown roms"
// and "Delete unknown files". It has no behaviour of its own: Execute sets
// the boxes, shows the dialog modally and, on "&Ok", reads them back.
class TAuditDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TAuditDialog(QWidget* parent);
  // True when the dialog was left with "&Ok"; the two options are then the
  // boxes' states. "&Cancel", Escape and the close box leave them unchanged.
  bool Execute(bool& deleteRoms, bool& deleteFiles);

  QCheckBox* CBDeleteRoms;
  QCheckBox* CBDeleteFiles;
};

}  // namespace zk

#pragma once

#include <string>

namespace zk {

// The audit-options dialog: two check boxes, OK and Cancel. It has no
// behaviour of its own: the Repair command sets the boxes from the rom
// directory list's options before showing it and reads them back after OK.
// Closing it by its window's close box counts as Cancel.
class TAudit {
 public:
  const std::string Caption = "Audit";
  const std::string GroupCaption = "Audit options";
  bool CBDeleteRoms = false;   // "Delete unknown roms" (upper box)
  bool CBDeleteFiles = false;  // "Delete unknown files" (lower box)
};

}  // namespace zk
